// amx_fuzz.cpp — libFuzzer target: arbitrary bytes as a compiled script, loaded with
// both native tables and run under a bounded budget, continuing after sleeps. Nothing
// may read or write outside the script's memory (ASan/UBSan watch).
#include "data/DRData.h"
#include "script/GLConsole.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    std::memcpy(copy, bytes, size);
    DRData data(int(size), copy, true);
    SLInterpreter& script = console->interpreter;
    if (!script.Load(&data)) return 0;
    instructionBudget = 20000;
    int rc = script.Execute(amx::kEntryMain);
    for (int slices = 0; rc == amx::ERR_SLEEP && slices < 5; ++slices) {
        instructionBudget = 20000;
        rc = script.Execute(amx::kEntryContinue);
    }
    return 0;
}
