// SLInterpreter.h — one loaded script and its abstract machine.
// Placeholder until the machine lands: nothing loads, nothing runs.
#pragma once

#include <cstdint>

class SLInterpreter {
public:
    float speed = 10000.0f;
    int32_t result = 0;
    bool running = false;
};
