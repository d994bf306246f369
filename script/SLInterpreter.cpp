// SLInterpreter.cpp — loading a compiled script into the abstract machine with both
// native tables and the host's, and running it under the instruction budget.
// Needs script/AmxMachine.h, script/AmxNatives.h and data/DRDataFile.h.
#include "script/SLInterpreter.h"

#include "data/DRData.h"
#include "data/DRDataFile.h"
#include "script/AmxNatives.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

SLInterpreter::~SLInterpreter() {
    std::free(program);
}

bool SLInterpreter::Load(DRData* data) {
    running = false;
    machine = AmxMachine{};
    if (forgetScript) forgetScript(); // whatever ran before has stopped
    if (!data || !data->data || data->size <= 0) return false;

    // The machine runs in one block as large as the whole memory the file declares:
    // a shorter block gets its bytes moved into one of full size, the rest zeroed. A
    // block the caller keeps is copied, no further than the memory declared (bytes
    // behind it are not the script's).
    const size_t size = size_t(data->size);
    const size_t needed = AmxMachine::MemoryNeeded(data->data, size);
    if (needed == 0) return false;
    uint8_t* block = data->data;
    if (size < needed || !data->owned) {
        block = static_cast<uint8_t*>(std::calloc(needed, 1));
        if (!block) return false;
        std::memcpy(block, data->data, std::min(size, needed));
    }
    if (machine.Init(block, needed) != 0) {
        if (block != data->data) std::free(block);
        machine = AmxMachine{};
        return false;
    }
    if (block != data->data) {
        if (data->owned) std::free(data->data);
        data->data = nullptr;
    }
    data->owned = false;
    std::free(program);
    program = block;

    machine.Register(coreNatives, -1);
    const int rc = machine.Register(floatNatives, -1);
    return (hostNatives ? machine.Register(hostNatives, -1) : rc) == 0;
}

void SLInterpreter::SetHostNatives(const AmxNativeInfo* table, void (*forget)()) {
    hostNatives = table;
    forgetScript = forget;
}

const char* SLInterpreter::MissingNative() const {
    if (!machine.natives) return nullptr;
    for (uint32_t i = 0; i < machine.numNatives; ++i)
        if (!machine.natives[i]) return machine.NativeName(i);
    return nullptr;
}

bool SLInterpreter::LoadFile(const char* name) {
    DRDataFile file(name);
    DRData* data = file.Read();
    if (!data) return false;
    bool ok = Load(data);
    delete data;
    return ok;
}

int SLInterpreter::Execute(int entry) {
    int rc = machine.Execute(&result, entry);
    running = rc == amx::ERR_SLEEP;
    return rc;
}
