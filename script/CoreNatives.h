// CoreNatives.h — the core native table: arguments, strings, random numbers and
// printing to the console. Closed by an entry whose name and function are null.
// Needs small/AmxMachine.h.
#pragma once

#include "small/AmxMachine.h"

extern const AmxNativeInfo coreNatives[];

// The seed of `random`: 0 until the first call takes the clock.
extern uint32_t scriptRandomSeed;
