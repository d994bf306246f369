// AmxNatives.h — the kit's float native table (IEEE single-precision maths), which the
// machine also recognises to run its arithmetic inline. Closed by an entry whose name
// and function are null. The core table, which prints to the console, is the
// console's (script/CoreNatives.h). Needs AmxMachine.h.
#pragma once

#include "small/AmxMachine.h"

extern const AmxNativeInfo floatNatives[];
