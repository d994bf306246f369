// AmxNatives.h — the two native tables scripts can use: core (arguments, strings,
// random numbers, printing to the console) and float (IEEE single-precision maths).
// Each is closed by an entry whose name and function are null. Needs AmxMachine.h.
#pragma once

#include "script/AmxMachine.h"

extern const AmxNativeInfo coreNatives[];
extern const AmxNativeInfo floatNatives[];

// The seed of `random`: 0 until the first call takes the clock.
extern uint32_t scriptRandomSeed;
