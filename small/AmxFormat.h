// AmxFormat.h — the compiled-script file format shared by the compiler and the
// abstract machine: header record, opcodes with their operand counts, error codes.
// small/AMX.md explains each of them.
#pragma once

#include <cstdint>

namespace amx {

using cell = int32_t;
using ucell = uint32_t;

// Four separate characters with no terminating zero, so compare exactly four bytes instead of
// treating it as a C string.
constexpr uint8_t kMagic[4] = {'S', 'A', 'M', 'X'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderSize = 64;
// In a comparison with an int, -1 converts to this same unsigned value, so kEntryMain == kNoEntry
// is true; keep the two kinds of entry number apart.
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// 64 MiB is 67108864 bytes, far below 2^31, so a byte address under this limit stays non-negative
// even in a signed cell.
constexpr uint32_t kMaxMemory = 64u * 1024u * 1024u;
constexpr uint32_t kMinStackHeap = 256;
constexpr uint32_t kMaxNameLength = 63;
constexpr uint32_t kStackMargin = 16; // bytes kept free between heap top and stack

// On-disk header; every field little-endian. Read it field by field, not by casting.
struct Header {
    uint8_t magic[4];
    uint16_t version;
    uint16_t flags;
    uint32_t headerSize;
    uint32_t fileSize;
    uint32_t codeOffset;
    uint32_t codeSize;
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t stackHeap;
    uint32_t publicsOffset;
    uint32_t numPublics;
    uint32_t nativesOffset;
    uint32_t numNatives;
    uint32_t namesOffset;
    uint32_t namesSize;
    uint32_t mainEntry;
};
// 4 bytes of magic, two 16-bit and fourteen 32-bit fields make 4 + 4 + 56 = 64 with no padding. A
// field added or widened stops the build here until kHeaderSize follows.
static_assert(sizeof(Header) == kHeaderSize);

// An opcode's place in this list is its number in a script's code cells: NOP is 0, LOAD_PRI is 1.
// Inserting or reordering entries would give existing scripts different instructions, so a new
// opcode goes at the end. The three expansions below keep numbers, operand counts and names in
// step.
#define BW_AMX_OPCODES(X)                                                                                    \
    X(NOP, 0) X(LOAD_PRI, 1) X(LOAD_ALT, 1) X(LOAD_S_PRI, 1) X(LOAD_S_ALT, 1) X(LREF_S_PRI, 1)               \
    X(LREF_S_ALT, 1) X(LOAD_I, 0) X(LODB_I, 1) X(CONST_PRI, 1) X(CONST_ALT, 1) X(ADDR_PRI, 1)                \
    X(ADDR_ALT, 1) X(STOR_PRI, 1) X(STOR_ALT, 1) X(STOR_S_PRI, 1) X(STOR_S_ALT, 1) X(SREF_S_PRI, 1)          \
    X(SREF_S_ALT, 1) X(STOR_I, 0) X(STRB_I, 1) X(LIDX, 0) X(IDXADDR, 0) X(ALIGN_PRI, 1) X(MOVE_PRI, 0)       \
    X(MOVE_ALT, 0) X(XCHG, 0) X(PUSH_PRI, 0) X(PUSH_ALT, 0) X(PUSH_C, 1) X(PUSH, 1) X(PUSH_S, 1)             \
    X(PUSH_ADR, 1) X(POP_PRI, 0) X(POP_ALT, 0) X(STACK, 1) X(HEAP, 1) X(PROC, 0) X(RETN, 0) X(CALL, 1)       \
    X(SYSREQ, 1) X(JUMP, 1) X(JZER, 1) X(JNZ, 1) X(JEQ, 1) X(JNEQ, 1) X(JSLESS, 1) X(JSLEQ, 1)               \
    X(JSGRTR, 1) X(JSGEQ, 1) X(SHL, 0) X(SHR, 0) X(SSHR, 0) X(SMUL, 0) X(SDIV, 0) X(SDIV_ALT, 0) X(ADD, 0)   \
    X(SUB, 0) X(SUB_ALT, 0) X(AND, 0) X(OR, 0) X(XOR, 0) X(NOT, 0) X(NEG, 0) X(INVERT, 0) X(ADD_C, 1)      \
    X(SMUL_C, 1) X(ZERO_PRI, 0) X(ZERO_ALT, 0) X(ZERO, 1) X(ZERO_S, 1) X(EQ, 0) X(NEQ, 0) X(SLESS, 0)      \
    X(SLEQ, 0) X(SGRTR, 0) X(SGEQ, 0) X(EQ_C_PRI, 1) X(INC_PRI, 0) X(INC_ALT, 0) X(INC, 1) X(INC_S, 1)     \
    X(INC_I, 0) X(DEC_PRI, 0) X(DEC_ALT, 0) X(DEC, 1) X(DEC_S, 1) X(DEC_I, 0) X(MOVS, 1) X(FILL, 1)        \
    X(HALT, 1) X(BOUNDS, 1) X(SLEEP, 0) X(SWITCH, 1) X(CASETBL, -1) X(SHL_C_PRI, 1) X(SHL_C_ALT, 1)         \
    X(SWAP_PRI, 0) X(SWAP_ALT, 0) X(PUSH_R, 1)

// Based on cell so that code cells compare with it directly. OP_COUNT comes last, which makes it
// the size of the tables below and the number of the first fused instruction.
enum Opcode : cell {
#define BW_AMX_ENUM(name, operands) OP_##name,
    BW_AMX_OPCODES(BW_AMX_ENUM)
#undef BW_AMX_ENUM
        OP_COUNT
};

// Operand count of each opcode; -1 marks CASETBL, whose length is 2 + 2 × its first operand.
constexpr int kOperandCount[OP_COUNT] = {
#define BW_AMX_COUNT(name, operands) operands,
    BW_AMX_OPCODES(BW_AMX_COUNT)
#undef BW_AMX_COUNT
};

constexpr const char* kOpcodeName[OP_COUNT] = {
#define BW_AMX_NAME(name, operands) #name,
    BW_AMX_OPCODES(BW_AMX_NAME)
#undef BW_AMX_NAME
};

// The numbers are written out, with 14 and 15 unused, so adding an error does not shift the
// others.
enum Error : int {
    ERR_NONE = 0,
    ERR_EXIT = 1,
    ERR_ASSERT = 2,
    ERR_STACKERR = 3,
    ERR_BOUNDS = 4,
    ERR_MEMACCESS = 5,
    ERR_INVINSTR = 6,
    ERR_STACKLOW = 7,
    ERR_HEAPLOW = 8,
    ERR_CALLBACK = 9,
    ERR_NATIVE = 10,
    ERR_DIVIDE = 11,
    ERR_SLEEP = 12,
    ERR_INVSTATE = 13,
    ERR_INDEX = 16,
    ERR_DEBUG = 17,
    ERR_INIT = 18,
    ERR_NOTFOUND = 19,
    ERR_FORMAT = 20,
    ERR_VERSION = 21,
    ERR_NOTFOUND_ENTRY = 22,
    ERR_UNKNOWN = 23,
    ERR_PARAMS = 24,
};

constexpr int kEntryMain = -1;
constexpr int kEntryContinue = -2;

} // namespace amx
