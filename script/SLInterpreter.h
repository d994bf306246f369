// SLInterpreter.h — one loaded script and its abstract machine: loads a compiled file
// with both native tables (and the host's own, when the program offers one) and runs
// it a slice at a time for the console.
// Needs script/AmxMachine.h and, for LoadFile, the data layer's file reader.
#pragma once

#include "script/AmxMachine.h"

#include <cstdint>

class DRData;

class SLInterpreter {
  public:
    SLInterpreter() = default;
    ~SLInterpreter();
    SLInterpreter(const SLInterpreter&) = delete;
    SLInterpreter& operator=(const SLInterpreter&) = delete;

    // Takes the compiled file in `data` (its block is taken over on success) and
    // registers the core and float natives, then the host's; true when every native
    // resolved.
    bool Load(DRData* data);
    // Reads the named compiled file from disk and loads it.
    bool LoadFile(const char* name);
    // Runs the main entry (kEntryMain) or continues (kEntryContinue) under the
    // current instruction budget; `running` stays set exactly when it returns ERR_SLEEP.
    int Execute(int entry);

    // A third table beside core and float, offered by the program that embeds the
    // interpreter (null withdraws it), and what that table forgets of the old script
    // whenever a new one is loaded. Scripts loaded afterwards can use its natives.
    void SetHostNatives(const AmxNativeInfo* table, void (*forgetScript)() = nullptr);
    // The name of the first native the loaded file uses that no table offers, or null.
    const char* MissingNative() const;

    uint8_t* program = nullptr;
    float speed = 10000.0f;
    int32_t result = 0;
    bool running = false;
    AmxMachine machine;

  private:
    const AmxNativeInfo* hostNatives = nullptr;
    void (*forgetScript)() = nullptr;

    bool LoadBlock(uint8_t* bytes, size_t size, bool* taken);
};
