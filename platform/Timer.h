// Timer.h — the high-resolution performance counter. Needs nothing.
#pragma once

#include <cstdint>

int64_t ReadPerformanceCounter();
// Counter ticks per second.
int64_t PerformanceFrequency();
