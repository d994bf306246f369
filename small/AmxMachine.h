// AmxMachine.h — the abstract machine that runs compiled scripts (small/AMX.md):
// verifies a compiled file completely, translates its code for threaded dispatch
// (fusing frequent sequences into fast paths), runs it under the process-wide
// instruction budget, and offers natives the address, string and error operations.
// Needs small/AmxFormat.h; the loop (AmxMachineLoop.cpp) also runs the standard
// float natives of small/AmxNatives.h inline.
#pragma once

#include "small/AmxFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct AmxMachine;

// A native receives the machine and the argument cells: params[0] is the number of
// argument bytes, params[1..n] the arguments. Its result goes to PRI.
using AmxNative = amx::cell (*)(AmxMachine* amx, const amx::cell* params);

struct AmxNativeInfo {
    const char* name;
    AmxNative func;
};

// One part of a fused instruction (small/AMX.md, fast paths): an opcode and what its
// operand must be for the sequence to fuse.
struct AmxFusedPart {
    enum Rule : uint8_t {
        Any,      // any operand
        Operand,  // the operand equals `value`
        Divisor,  // a constant divisor of at least 2
        SameCell, // the same operand as part `value` (for frame offsets: the same cell)
        Native,   // SYSREQ of a native bound to the float table's function `native`
        ToProc,   // a jump or call whose target is a PROC
        ToReturn, // a jump whose target is a RETN
        // A call of a float comparison operator: PROC; PUSH_S 16; PUSH_S 12; PUSH_C 8;
        // SYSREQ floatcmp; STACK 12; ZERO_ALT; `value` (a comparison opcode); RETN.
        ToCompare,
        // The base of an array whose every cell (DataCells) or byte (DataBytes) up
        // to the preceding BOUNDS limit lies in the data section.
        DataCells,
        DataBytes,
    };
    amx::cell op = -1;
    Rule rule = Any;
    amx::cell value = 0;
    const char* native = nullptr;
};

struct AmxFusedForm {
    static constexpr int kMaxParts = 24;
    const char* name;
    int length;
    const AmxFusedPart* parts;
};

// Process-wide instruction budget: decremented once per executed instruction; when
// it becomes negative the machine suspends and Execute returns ERR_SLEEP.
extern int32_t instructionBudget;

struct AmxMachine {
    // Verifies the compiled file at `program` and prepares to run it in place. The
    // block must hold `size` bytes, at least the whole memory the file declares
    // (MemoryNeeded). Returns 0 or an error code; on failure nothing is kept.
    int Init(void* program, size_t size);
    // Resolves the natives the script uses from `table` (closed by a null entry when
    // count is -1). 0 when none is left unresolved, ERR_NOTFOUND otherwise.
    int Register(const AmxNativeInfo* table, int count);
    // Runs entry kEntryMain (-1), kEntryContinue (-2) or public function `index`.
    // Returns 0 when the function returned (its result in *retval), ERR_SLEEP when
    // suspended, any other code when the script stopped with an error.
    int Execute(amx::cell* retval, int index);

    // For natives: translates a data address of a cell into a pointer; nonzero when
    // the cell does not lie inside the script's memory or is not cell-aligned.
    int GetAddress(amx::cell address, amx::cell** pointer);
    // Translates a range of `cells` cells starting at `address`; nonzero when any of
    // them lies outside the script's memory.
    int GetRange(amx::cell address, int64_t cells, amx::cell** pointer);
    // Length of a packed or unpacked string at `str` (a pointer from GetAddress);
    // never reads beyond the script memory the string starts in.
    int StringLength(const amx::cell* str, int* length);
    // Copies the string at `source` into `dest` (size bytes, always zero-terminated).
    int GetString(char* dest, const amx::cell* source, size_t size);
    // Records an error that the current Execute returns once the native is back.
    int RaiseError(int error);
    // Checked cell access by data address for natives (false when out of range).
    bool ReadCell(amx::cell address, amx::cell* value) const;
    bool WriteCell(amx::cell address, amx::cell value);

    // Reads the header of a compiled file of `size` bytes and returns the whole
    // memory it declares (file bytes plus heap and stack), or 0 when it is no
    // compiled file for this machine.
    static size_t MemoryNeeded(const void* file, size_t size);

    // Whether Init and Register fuse frequent instruction sequences (benchmarks and
    // tests turn it off to measure and check what fusion does).
    static inline bool fusion = true;
    // The machine's fused instructions, for tests and listings.
    static const AmxFusedForm* FusedForms(int* count);
    // Name of what the machine runs at code address `address`: an opcode or a fused
    // form; null when no instruction starts there.
    const char* InstructionAt(amx::cell address) const;

    // Registers, saved whenever the machine returns or calls a native.
    amx::cell pri = 0, alt = 0, frm = 0, cip = 0;
    amx::ucell stk = 0, hea = 0, stp = 0;
    // Layout of the loaded file.
    uint8_t* base = nullptr; // the program block
    uint8_t* data = nullptr; // start of the data segment inside the block
    amx::ucell dataSize = 0;
    amx::ucell codeCells = 0;
    amx::cell mainEntry = -1;
    uint32_t numPublics = 0;
    uint32_t numNatives = 0;
    int error = 0;          // raised by a native during Execute
    bool resumable = false; // the last Execute returned ERR_SLEEP
    bool busy = false;      // inside Execute

    // Translated code: one slot per code cell, opcodes turned into handler addresses,
    // jump targets into slot pointers. `starts` marks the cells that begin instructions.
    std::unique_ptr<intptr_t[]> code;
    std::unique_ptr<uint8_t[]> starts;
    std::unique_ptr<AmxNative[]> natives;
    // Per code slot, beside `code`, what fused instructions precompute: at the operand
    // slot of a constant divisor its reciprocal.
    std::unique_ptr<uint64_t[]> aux;
    // Per native: which standard float native it is bound to (0: none).
    std::unique_ptr<uint8_t[]> intrinsics;

    const char* NativeName(uint32_t i) const;
    const char* PublicName(uint32_t i) const;
    amx::cell PublicAddress(uint32_t i) const;

  private:
    uint32_t publicsOffset = 0, nativesOffset = 0, namesOffset = 0, namesSize = 0, codeOffset = 0;
    // Returns the handler table of the interpreter loop (labels of its instructions,
    // then of the fused forms).
    static const void* const* Handlers();
    static int Interpret(AmxMachine* m, amx::cell* retval, const void* const** handlers);
    int Translate(const uint8_t* code, uint32_t cells);
    // Installs the plain or fused handler at every instruction start (again after
    // natives are bound, when float natives can run inline).
    void Fuse();
};
