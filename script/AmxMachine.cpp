// AmxMachine.cpp — loading, verification, translation and the interpreter loop of
// the abstract machine. The loop uses threaded dispatch (computed goto): the loader
// turns every opcode cell into the address of its handler and every jump target
// into a pointer to its slot, so one instruction costs one indirect jump.
// Needs script/AmxFormat.h and a compiler with labels as values (GCC, Clang).
#include "script/AmxMachine.h"

#include <cstring>
#include <initializer_list>

using namespace amx;

int32_t instructionBudget = 0;

namespace {

// Internal instructions that the loader makes of frequent sequences of the compiler's
// output. Each keeps the exact effect of its parts and counts as that many
// instructions. Longer sequences come first: the loader takes the first that matches.
#define BW_AMX_FUSED(X)                                                                                      \
    X(CMP_S_C_JSGRTR, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JSGRTR)                                   \
    X(CMP_S_C_JSGEQ, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JSGEQ)                                     \
    X(CMP_S_C_JSLESS, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JSLESS)                                   \
    X(CMP_S_C_JSLEQ, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JSLEQ)                                     \
    X(CMP_S_C_JEQ, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JEQ)                                         \
    X(CMP_S_C_JNEQ, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_CONST_PRI, OP_JNEQ)                                       \
    X(INDEX_S_ADDR, OP_LOAD_S_PRI, OP_BOUNDS, OP_CONST_ALT, OP_IDXADDR)                                      \
    X(INDEX_S_LOAD, OP_LOAD_S_PRI, OP_BOUNDS, OP_CONST_ALT, OP_LIDX)                                         \
    X(ADD_S_S, OP_LOAD_S_PRI, OP_MOVE_ALT, OP_LOAD_S_PRI, OP_ADD)                                            \
    X(MOD_C, OP_MOVE_ALT, OP_CONST_PRI, OP_SDIV_ALT, OP_MOVE_PRI)                                            \
    X(DIV_C, OP_MOVE_ALT, OP_CONST_PRI, OP_SDIV_ALT)                                                         \
    X(STORE_C_I, OP_MOVE_ALT, OP_CONST_PRI, OP_STOR_I)                                                       \
    X(STORE_ZERO_I, OP_MOVE_ALT, OP_ZERO_PRI, OP_STOR_I)                                                     \
    X(LOAD_S_PRI_PUSH_PRI, OP_LOAD_S_PRI, OP_PUSH_PRI)                                                       \
    X(CONST_PRI_PUSH_PRI, OP_CONST_PRI, OP_PUSH_PRI)                                                         \
    X(LOAD_S_PRI_MOVE_ALT, OP_LOAD_S_PRI, OP_MOVE_ALT)                                                       \
    X(LOAD_S_PRI_LOAD_S_ALT, OP_LOAD_S_PRI, OP_LOAD_S_ALT)                                                   \
    X(LOAD_S_PRI_CONST_ALT, OP_LOAD_S_PRI, OP_CONST_ALT)                                                     \
    X(PUSH_C_CALL, OP_PUSH_C, OP_CALL)                                                                       \
    X(PUSH_C_SYSREQ_STACK, OP_PUSH_C, OP_SYSREQ, OP_STACK)                                                   \
    X(PUSH_C_SYSREQ, OP_PUSH_C, OP_SYSREQ)                                                                   \
    X(MOVE_ALT_CONST_PRI, OP_MOVE_ALT, OP_CONST_PRI)                                                         \
    X(PUSH_PRI_PUSH_ALT, OP_PUSH_PRI, OP_PUSH_ALT)                                                           \
    X(POP_ALT_ADD, OP_POP_ALT, OP_ADD)

enum FusedOp : int {
    FOP_FIRST_ = OP_COUNT - 1,
#define BW_FUSED_ENUM(name, ...) FOP_##name,
    BW_AMX_FUSED(BW_FUSED_ENUM)
#undef BW_FUSED_ENUM
        FOP_COUNT
};

struct FusedPattern {
    int fused;
    int length;
    cell ops[4];
};

constexpr FusedPattern kPatterns[] = {
#define BW_FUSED_PATTERN(name, ...)                                                                          \
    {FOP_##name, int(std::initializer_list<cell>{__VA_ARGS__}.size()), {__VA_ARGS__}},
    BW_AMX_FUSED(BW_FUSED_PATTERN)
#undef BW_FUSED_PATTERN
};

uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Rd16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Copies the name at `offset` of the names section when it is terminated inside the
// section and not too long; null otherwise.
const char* NameAt(const uint8_t* names, uint32_t namesSize, uint32_t offset) {
    if (offset >= namesSize) return nullptr;
    const char* s = reinterpret_cast<const char*>(names + offset);
    size_t room = namesSize - offset;
    size_t n = strnlen(s, room);
    if (n == room || n == 0 || n > kMaxNameLength) return nullptr;
    return s;
}

} // namespace

size_t AmxMachine::MemoryNeeded(const void* file, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(file);
    if (!p || size < kHeaderSize || memcmp(p, kMagic, 4) != 0) return 0;
    uint64_t fileSize = Rd32(p + 12), dataOffset = Rd32(p + 24), dataSizeField = Rd32(p + 28);
    uint64_t stackHeap = Rd32(p + 32);
    uint64_t total = dataOffset + dataSizeField + stackHeap;
    if (fileSize > size) return 0; // truncated
    if (total > kMaxMemory || total < kHeaderSize) return 0;
    return size_t(total);
}

int AmxMachine::Init(void* program, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(program);
    if (!p || size < kHeaderSize) return ERR_FORMAT;
    if (memcmp(p, kMagic, 4) != 0) return ERR_FORMAT;
    if (Rd16(p + 4) != kVersion) return ERR_VERSION;
    if (Rd16(p + 6) != 0 || Rd32(p + 8) != kHeaderSize) return ERR_FORMAT;
    // 64-bit arithmetic so that no sum of hostile fields can wrap.
    uint64_t fileSize = Rd32(p + 12), codeOff = Rd32(p + 16), codeSize = Rd32(p + 20);
    uint64_t dataOff = Rd32(p + 24), dSize = Rd32(p + 28), stackHeap = Rd32(p + 32);
    uint64_t pubOff = Rd32(p + 36), nPub = Rd32(p + 40), natOff = Rd32(p + 44), nNat = Rd32(p + 48);
    uint64_t namOff = Rd32(p + 52), namSize = Rd32(p + 56);
    uint32_t entry = Rd32(p + 60);

    if (codeSize % 4 || dSize % 4 || stackHeap % 4 || dataOff % 4) return ERR_FORMAT;
    if (stackHeap < kMinStackHeap) return ERR_FORMAT;
    if (fileSize != dataOff + dSize) return ERR_FORMAT;
    uint64_t total = dataOff + dSize + stackHeap;
    if (total > kMaxMemory || total > size) return ERR_FORMAT;
    // Sections in their order, each inside the file.
    if (pubOff < kHeaderSize || pubOff + 8 * nPub > natOff || natOff + 4 * nNat > namOff ||
        namOff + namSize > codeOff || codeOff + codeSize > dataOff)
        return ERR_FORMAT;
    if (codeSize == 0) return ERR_FORMAT;

    const uint8_t* names = p + namOff;
    for (uint64_t i = 0; i < nPub; ++i)
        if (!NameAt(names, uint32_t(namSize), Rd32(p + pubOff + 8 * i + 4))) return ERR_FORMAT;
    for (uint64_t i = 0; i < nNat; ++i)
        if (!NameAt(names, uint32_t(namSize), Rd32(p + natOff + 4 * i))) return ERR_FORMAT;

    // Build into a fresh record so that a failure leaves nothing behind.
    AmxMachine m;
    m.base = p;
    m.data = p + dataOff;
    m.dataSize = ucell(dSize);
    m.stp = ucell(dSize + stackHeap);
    m.hea = m.dataSize;
    m.stk = m.stp;
    m.codeCells = ucell(codeSize / 4);
    m.numPublics = uint32_t(nPub);
    m.numNatives = uint32_t(nNat);
    m.publicsOffset = uint32_t(pubOff);
    m.nativesOffset = uint32_t(natOff);
    m.namesOffset = uint32_t(namOff);
    m.namesSize = uint32_t(namSize);
    if (int err = m.Translate(p + codeOff, m.codeCells)) return err;

    auto isStart = [&](uint64_t address) { return address < m.codeCells && m.starts[address] == 1; };
    if (entry != kNoEntry && !isStart(entry)) return ERR_FORMAT;
    m.mainEntry = entry == kNoEntry ? -1 : cell(entry);
    for (uint64_t i = 0; i < nPub; ++i)
        if (!isStart(Rd32(p + pubOff + 8 * i))) return ERR_FORMAT;

    m.natives.reset(new AmxNative[m.numNatives + 1]());
    if (fusion) m.Fuse(p + codeOff);
    *this = std::move(m);
    return 0;
}

// Walks the code once to find instruction starts and check opcodes and operands,
// then a second time to check targets and fill the translated slots.
int AmxMachine::Translate(const uint8_t* src, uint32_t cells) {
    auto at = [&](uint32_t i) { return cell(Rd32(src + 4 * size_t(i))); };
    starts.reset(new uint8_t[cells]());
    for (uint32_t i = 0; i < cells;) {
        cell op = at(i);
        if (op < 0 || op >= OP_COUNT) return ERR_INVINSTR;
        uint64_t len = 1;
        if (op == OP_CASETBL) {
            if (i + 2 >= uint64_t(cells)) return ERR_FORMAT;
            cell n = at(i + 1);
            if (n < 0) return ERR_FORMAT;
            len = 3 + 2 * uint64_t(n);
        } else {
            len += kOperandCount[op];
        }
        if (i + len > cells) return ERR_FORMAT;
        starts[i] = 1;
        cell v = len > 1 ? at(i + 1) : 0;
        switch (op) {
        case OP_LODB_I:
        case OP_STRB_I:
            if (v != 1 && v != 2 && v != 4) return ERR_FORMAT;
            break;
        case OP_ALIGN_PRI:
            if (v < 1 || v > 4) return ERR_FORMAT;
            break;
        case OP_STACK:
        case OP_HEAP:
        case OP_FILL:
            if (v % 4) return ERR_FORMAT;
            if (op == OP_FILL && v < 0) return ERR_FORMAT;
            break;
        case OP_MOVS:
        case OP_PUSH_R:
            if (v < 0) return ERR_FORMAT;
            break;
        case OP_SYSREQ:
            if (ucell(v) >= numNatives) return ERR_FORMAT;
            break;
        default:
            break;
        }
        i += uint32_t(len);
    }

    const void* const* handlers = Handlers();
    // One slot more than the code: running off its end is an invalid instruction.
    code.reset(new intptr_t[size_t(cells) + 1]());
    intptr_t* out = code.get();
    out[cells] = reinterpret_cast<intptr_t>(handlers[OP_CASETBL]);
    auto target = [&](cell t, intptr_t* slot) {
        if (ucell(t) >= cells || starts[t] != 1) return false;
        *slot = reinterpret_cast<intptr_t>(out + t);
        return true;
    };
    for (uint32_t i = 0; i < cells;) {
        cell op = at(i);
        out[i] = reinterpret_cast<intptr_t>(handlers[op]);
        if (op == OP_CASETBL) {
            cell n = at(i + 1);
            out[i + 1] = n;
            if (!target(at(i + 2), &out[i + 2])) return ERR_FORMAT;
            for (cell k = 0; k < n; ++k) {
                out[i + 3 + 2 * k] = at(i + 3 + 2 * k);
                if (!target(at(i + 4 + 2 * k), &out[i + 4 + 2 * k])) return ERR_FORMAT;
            }
            i += 3 + 2 * uint32_t(n);
            continue;
        }
        int n = kOperandCount[op];
        for (int k = 1; k <= n; ++k)
            out[i + k] = at(i + k);
        switch (op) {
        case OP_JUMP:
        case OP_JZER:
        case OP_JNZ:
        case OP_JEQ:
        case OP_JNEQ:
        case OP_JSLESS:
        case OP_JSLEQ:
        case OP_JSGRTR:
        case OP_JSGEQ:
        case OP_CALL:
            if (!target(at(i + 1), &out[i + 1])) return ERR_FORMAT;
            break;
        case OP_SWITCH: {
            cell t = at(i + 1);
            if (ucell(t) >= cells || starts[t] != 1 || at(t) != OP_CASETBL) return ERR_FORMAT;
            out[i + 1] = reinterpret_cast<intptr_t>(out + t);
            break;
        }
        default:
            break;
        }
        i += 1 + n;
    }
    return 0;
}

// Sequences become one internal instruction when nothing jumps into them after their
// first part. The later parts keep their own slots, so a return address pointing
// there still works.
void AmxMachine::Fuse(const uint8_t* src) {
    auto at = [&](uint32_t i) { return cell(Rd32(src + 4 * size_t(i))); };
    auto length = [&](uint32_t i) {
        cell op = at(i);
        return op == OP_CASETBL ? 3 + 2 * uint32_t(at(i + 1)) : 1 + uint32_t(kOperandCount[op]);
    };
    const void* const* handlers = Handlers();
    std::unique_ptr<uint8_t[]> targeted(new uint8_t[codeCells]());
    for (uint32_t i = 0; i < codeCells; i += length(i)) {
        cell op = at(i);
        if (op == OP_CASETBL) {
            targeted[at(i + 2)] = 1;
            for (cell k = 0; k < at(i + 1); ++k)
                targeted[at(i + 4 + 2 * k)] = 1;
        } else if ((op >= OP_JUMP && op <= OP_JSGEQ) || op == OP_CALL) {
            targeted[at(i + 1)] = 1;
        }
    }
    for (uint32_t i = 0; i < codeCells; i += length(i)) {
        for (const FusedPattern& pattern : kPatterns) {
            uint32_t pos = i;
            int k = 0;
            for (; k < pattern.length; ++k) {
                if (pos >= codeCells || (k > 0 && targeted[pos]) || at(pos) != pattern.ops[k]) break;
                pos += length(pos);
            }
            if (k == pattern.length) {
                code[i] = reinterpret_cast<intptr_t>(handlers[pattern.fused]);
                break;
            }
        }
    }
}

int AmxMachine::Register(const AmxNativeInfo* table, int count) {
    if (!base) return ERR_INVSTATE;
    for (uint32_t i = 0; i < numNatives; ++i) {
        if (natives[i]) continue;
        const char* name = NativeName(i);
        for (int k = 0; count < 0 ? table[k].name != nullptr : k < count; ++k) {
            if (table[k].name && table[k].func && strcmp(table[k].name, name) == 0) {
                natives[i] = table[k].func;
                break;
            }
        }
    }
    for (uint32_t i = 0; i < numNatives; ++i)
        if (!natives[i]) return ERR_NOTFOUND;
    return 0;
}

const char* AmxMachine::NativeName(uint32_t i) const {
    if (!base || i >= numNatives) return nullptr;
    return reinterpret_cast<const char*>(base + namesOffset + Rd32(base + nativesOffset + 4 * i));
}

const char* AmxMachine::PublicName(uint32_t i) const {
    if (!base || i >= numPublics) return nullptr;
    return reinterpret_cast<const char*>(base + namesOffset + Rd32(base + publicsOffset + 8 * i + 4));
}

cell AmxMachine::PublicAddress(uint32_t i) const {
    if (!base || i >= numPublics) return -1;
    return cell(Rd32(base + publicsOffset + 8 * i));
}

int AmxMachine::Execute(cell* retval, int index) {
    if (!base || busy) return ERR_INVSTATE;
    if (index == kEntryContinue) {
        if (!resumable) return ERR_INVSTATE;
    } else {
        cell entry = index == kEntryMain ? mainEntry : PublicAddress(ucell(index));
        if (index < kEntryMain || entry < 0) return ERR_INDEX;
        // Fresh stack: argument bytes 0, then the return address -1 that ends the run.
        stk = stp;
        hea = dataSize;
        frm = 0;
        pri = alt = 0;
        stk -= 8;
        const cell frame[2] = {-1, 0};
        memcpy(data + stk, frame, 8);
        cip = entry;
    }
    resumable = false;
    error = 0;
    busy = true;
    int rc = Interpret(this, retval, nullptr);
    busy = false;
    resumable = rc == ERR_SLEEP;
    return rc;
}

const void* const* AmxMachine::Handlers() {
    static const void* const* table = nullptr;
    if (!table) Interpret(nullptr, nullptr, &table);
    return table;
}

// The valid cells for a script are [0, HEA) and [STK, STP); checks run in 64 bits so
// that no address can wrap into range.
bool AmxMachine::ReadCell(cell address, cell* value) const {
    uint64_t a = ucell(address);
    if (!data || !((a + 4 <= hea) || (a >= stk && a + 4 <= stp))) return false;
    memcpy(value, data + a, 4);
    return true;
}

bool AmxMachine::WriteCell(cell address, cell value) {
    uint64_t a = ucell(address);
    if (!data || !((a + 4 <= hea) || (a >= stk && a + 4 <= stp))) return false;
    memcpy(data + a, &value, 4);
    return true;
}

int AmxMachine::GetRange(cell address, int64_t cells, cell** pointer) {
    uint64_t a = ucell(address);
    if (!data || cells < 0 || a % 4 != 0) return ERR_MEMACCESS;
    uint64_t end = a + 4 * uint64_t(cells);
    if (!((end <= hea) || (a >= stk && end <= stp))) return ERR_MEMACCESS;
    if (a >= hea && a < stk) return ERR_MEMACCESS; // a zero-length range in the gap
    *pointer = reinterpret_cast<cell*>(data + a);
    return 0;
}

int AmxMachine::GetAddress(cell address, cell** pointer) {
    return GetRange(address, 1, pointer);
}

int AmxMachine::StringLength(const cell* str, int* length) {
    *length = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(str);
    if (!data || p < data || p >= data + stp) return ERR_MEMACCESS;
    uint64_t a = uint64_t(p - data);
    uint64_t limit = a < hea ? hea : stp;
    uint64_t cells = (limit - a) / 4;
    if (cells == 0) return ERR_MEMACCESS;
    if (ucell(str[0]) >= 256) { // packed: bytes from the highest of each cell
        int n = 0;
        for (uint64_t i = 0; i < cells; ++i) {
            ucell c = ucell(str[i]);
            for (int shift = 24; shift >= 0; shift -= 8, ++n)
                if (((c >> shift) & 0xFF) == 0) {
                    *length = n;
                    return 0;
                }
        }
        *length = n;
        return 0;
    }
    uint64_t i = 0;
    while (i < cells && str[i] != 0)
        ++i;
    *length = int(i);
    return 0;
}

int AmxMachine::GetString(char* dest, const cell* source, size_t size) {
    if (size == 0) return ERR_PARAMS;
    dest[0] = 0;
    int len = 0;
    if (int err = StringLength(source, &len)) return err;
    bool packed = ucell(source[0]) >= 256;
    size_t n = 0;
    for (; n < size_t(len) && n + 1 < size; ++n)
        dest[n] = packed ? char((ucell(source[n / 4]) >> (24 - 8 * (n % 4))) & 0xFF) : char(source[n]);
    dest[n] = 0;
    return 0;
}

int AmxMachine::RaiseError(int err) {
    error = err;
    return 0;
}

int AmxMachine::Interpret(AmxMachine* m, cell* retval, const void* const** handlers) {
#define BW_LABEL(name, operands) &&op_##name,
#define BW_FUSED_LABEL(name, ...) &&fop_##name,
    static const void* const table[FOP_COUNT] = {BW_AMX_OPCODES(BW_LABEL) BW_AMX_FUSED(BW_FUSED_LABEL)};
#undef BW_FUSED_LABEL
#undef BW_LABEL
    static_assert(OP_COUNT == 100, "a new instruction needs its handler in the interpreter loop");
    if (handlers) {
        *handlers = table;
        return 0;
    }

    const intptr_t* const codeBase = m->code.get();
    uint8_t* const data = m->data;
    const uint64_t stp = m->stp;
    const uint64_t dataSize = m->dataSize;
    uint64_t hea = m->hea, stk = m->stk;
    cell pri = m->pri, alt = m->alt;
    ucell frm = ucell(m->frm);
    const intptr_t* ip = codeBase + m->cip;
    int32_t budget = instructionBudget;
    int rc = 0;

    // Cell access with the range check of every load and store.
#define VALID(a, n) ((uint64_t(a) + (n) <= hea) || (uint64_t(a) >= stk && uint64_t(a) + (n) <= stp))
#define READ(addr, out)                                                                                      \
    do {                                                                                                     \
        ucell a_ = ucell(addr);                                                                              \
        if (!VALID(a_, 4)) goto err_mem;                                                                     \
        memcpy(&(out), data + a_, 4);                                                                        \
    } while (0)
#define WRITE(addr, value)                                                                                   \
    do {                                                                                                     \
        ucell a_ = ucell(addr);                                                                              \
        cell v_ = (value);                                                                                   \
        if (!VALID(a_, 4)) goto err_mem;                                                                     \
        memcpy(data + a_, &v_, 4);                                                                           \
    } while (0)
#define PUSH(value)                                                                                          \
    do {                                                                                                     \
        cell v_ = (value);                                                                                   \
        if (stk < hea + kStackMargin + 4) goto err_stack;                                                    \
        stk -= 4;                                                                                            \
        memcpy(data + stk, &v_, 4);                                                                          \
    } while (0)
#define POP(out)                                                                                             \
    do {                                                                                                     \
        if (stk + 4 > stp) goto err_stacklow;                                                                \
        memcpy(&(out), data + stk, 4);                                                                       \
        stk += 4;                                                                                            \
    } while (0)
#define OPERAND(k) cell(ip[k])
#define TARGET(k) reinterpret_cast<const intptr_t*>(ip[k])
#define DISPATCH() goto* reinterpret_cast<const void*>(*ip)
#define NEXT(len)                                                                                            \
    do {                                                                                                     \
        ip += (len);                                                                                         \
        if (__builtin_expect(--budget < 0, 0)) goto suspend;                                                 \
        DISPATCH();                                                                                          \
    } while (0)
#define JUMP_IF(cond)                                                                                        \
    do {                                                                                                     \
        ip = (cond) ? TARGET(1) : ip + 2;                                                                    \
        if (__builtin_expect(--budget < 0, 0)) goto suspend;                                                 \
        DISPATCH();                                                                                          \
    } while (0)
#define SAVE()                                                                                               \
    do {                                                                                                     \
        m->pri = pri;                                                                                        \
        m->alt = alt;                                                                                        \
        m->frm = cell(frm);                                                                                  \
        m->stk = ucell(stk);                                                                                 \
        m->hea = ucell(hea);                                                                                 \
        m->cip = cell(ip - codeBase);                                                                        \
        instructionBudget = budget;                                                                          \
    } while (0)
// Calls native `index` with the arguments at STK; natives see FRM, STK and HEA.
#define CALL_NATIVE(index)                                                                                   \
    do {                                                                                                     \
        AmxNative f_ = m->natives[index];                                                                    \
        if (!f_) goto err_native_missing;                                                                    \
        cell bytes_ = -1;                                                                                    \
        if (stk + 4 <= stp) memcpy(&bytes_, data + stk, 4);                                                  \
        if (bytes_ < 0 || bytes_ % 4 || stk + 4 + uint64_t(bytes_) > stp) goto err_params;                   \
        m->frm = cell(frm);                                                                                  \
        m->stk = ucell(stk);                                                                                 \
        m->hea = ucell(hea);                                                                                 \
        m->error = 0;                                                                                        \
        pri = f_(m, reinterpret_cast<const cell*>(data + stk));                                              \
        if (m->error) goto err_native;                                                                       \
    } while (0)
#define DIVIDE(dividend, divisor)                                                                            \
    do {                                                                                                     \
        cell n_ = (dividend), d_ = (divisor);                                                                \
        if (d_ == 0) goto err_divide;                                                                        \
        if (d_ == -1) { /* avoids the overflow of cellmin / -1 */                                            \
            pri = cell(0u - ucell(n_));                                                                      \
            alt = 0;                                                                                         \
        } else {                                                                                             \
            cell q_ = n_ / d_, r_ = n_ % d_;                                                                 \
            if (r_ != 0 && ((r_ < 0) != (d_ < 0))) {                                                         \
                --q_;                                                                                        \
                r_ += d_;                                                                                    \
            }                                                                                                \
            pri = q_;                                                                                        \
            alt = r_;                                                                                        \
        }                                                                                                    \
    } while (0)

    DISPATCH();

op_NOP:
    NEXT(1);
op_LOAD_PRI:
    READ(OPERAND(1), pri);
    NEXT(2);
op_LOAD_ALT:
    READ(OPERAND(1), alt);
    NEXT(2);
op_LOAD_S_PRI:
    READ(frm + ucell(OPERAND(1)), pri);
    NEXT(2);
op_LOAD_S_ALT:
    READ(frm + ucell(OPERAND(1)), alt);
    NEXT(2);
op_LREF_S_PRI : {
    cell a;
    READ(frm + ucell(OPERAND(1)), a);
    READ(a, pri);
    NEXT(2);
}
op_LREF_S_ALT : {
    cell a;
    READ(frm + ucell(OPERAND(1)), a);
    READ(a, alt);
    NEXT(2);
}
op_LOAD_I:
    READ(pri, pri);
    NEXT(1);
op_LODB_I : {
    ucell a = ucell(pri);
    cell n = OPERAND(1);
    if (!VALID(a, ucell(n))) goto err_mem;
    if (n == 1)
        pri = data[a];
    else if (n == 2)
        pri = cell(data[a] | data[a + 1] << 8);
    else
        memcpy(&pri, data + a, 4);
    NEXT(2);
}
op_CONST_PRI:
    pri = OPERAND(1);
    NEXT(2);
op_CONST_ALT:
    alt = OPERAND(1);
    NEXT(2);
op_ADDR_PRI:
    pri = cell(frm + ucell(OPERAND(1)));
    NEXT(2);
op_ADDR_ALT:
    alt = cell(frm + ucell(OPERAND(1)));
    NEXT(2);
op_STOR_PRI:
    WRITE(OPERAND(1), pri);
    NEXT(2);
op_STOR_ALT:
    WRITE(OPERAND(1), alt);
    NEXT(2);
op_STOR_S_PRI:
    WRITE(frm + ucell(OPERAND(1)), pri);
    NEXT(2);
op_STOR_S_ALT:
    WRITE(frm + ucell(OPERAND(1)), alt);
    NEXT(2);
op_SREF_S_PRI : {
    cell a;
    READ(frm + ucell(OPERAND(1)), a);
    WRITE(a, pri);
    NEXT(2);
}
op_SREF_S_ALT : {
    cell a;
    READ(frm + ucell(OPERAND(1)), a);
    WRITE(a, alt);
    NEXT(2);
}
op_STOR_I:
    WRITE(alt, pri);
    NEXT(1);
op_STRB_I : {
    ucell a = ucell(alt);
    cell n = OPERAND(1);
    if (!VALID(a, ucell(n))) goto err_mem;
    if (n == 1)
        data[a] = uint8_t(pri);
    else if (n == 2) {
        data[a] = uint8_t(pri);
        data[a + 1] = uint8_t(ucell(pri) >> 8);
    } else
        memcpy(data + a, &pri, 4);
    NEXT(2);
}
op_LIDX:
    READ(ucell(alt) + ucell(pri) * 4u, pri);
    NEXT(1);
op_IDXADDR:
    pri = cell(ucell(alt) + ucell(pri) * 4u);
    NEXT(1);
op_ALIGN_PRI:
    if (OPERAND(1) < 4) pri ^= 4 - OPERAND(1);
    NEXT(2);
op_MOVE_PRI:
    pri = alt;
    NEXT(1);
op_MOVE_ALT:
    alt = pri;
    NEXT(1);
op_XCHG : {
    cell t = pri;
    pri = alt;
    alt = t;
    NEXT(1);
}
op_PUSH_PRI:
    PUSH(pri);
    NEXT(1);
op_PUSH_ALT:
    PUSH(alt);
    NEXT(1);
op_PUSH_C:
    PUSH(OPERAND(1));
    NEXT(2);
op_PUSH : {
    cell v;
    READ(OPERAND(1), v);
    PUSH(v);
    NEXT(2);
}
op_PUSH_S : {
    cell v;
    READ(frm + ucell(OPERAND(1)), v);
    PUSH(v);
    NEXT(2);
}
op_PUSH_ADR:
    PUSH(cell(frm + ucell(OPERAND(1))));
    NEXT(2);
op_POP_PRI:
    POP(pri);
    NEXT(1);
op_POP_ALT:
    POP(alt);
    NEXT(1);
op_STACK : {
    int64_t s = int64_t(stk) + OPERAND(1);
    alt = cell(stk);
    if (s > int64_t(stp)) goto err_stacklow;
    if (s < int64_t(hea + kStackMargin)) goto err_stack;
    stk = uint64_t(s);
    NEXT(2);
}
op_HEAP : {
    int64_t h = int64_t(hea) + OPERAND(1);
    alt = cell(hea);
    if (h < int64_t(dataSize)) goto err_heaplow;
    if (h + int64_t(kStackMargin) > int64_t(stk)) goto err_stack;
    hea = uint64_t(h);
    NEXT(2);
}
op_PROC:
    PUSH(cell(frm));
    frm = ucell(stk);
    NEXT(1);
op_RETN : {
    cell oldFrm, ret, args;
    stk = frm;
    if (stk % 4) goto err_mem; // a forged frame; the stack stays cell-aligned for natives
    if (stk < hea + kStackMargin) goto err_stack;
    POP(oldFrm);
    POP(ret);
    POP(args);
    if (args < 0 || args % 4 || stk + ucell(args) > stp) goto err_stacklow;
    stk += ucell(args);
    frm = ucell(oldFrm);
    if (ret == -1) {
        if (retval) *retval = pri;
        rc = ERR_NONE;
        goto leave;
    }
    if (ucell(ret) >= m->codeCells || m->starts[ret] != 1) goto err_instr;
    ip = codeBase + ret;
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
}
op_CALL:
    PUSH(cell(ip + 2 - codeBase));
    ip = TARGET(1);
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
op_SYSREQ:
    CALL_NATIVE(OPERAND(1));
    NEXT(2);
op_JUMP:
    ip = TARGET(1);
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
op_JZER:
    JUMP_IF(pri == 0);
op_JNZ:
    JUMP_IF(pri != 0);
op_JEQ:
    JUMP_IF(pri == alt);
op_JNEQ:
    JUMP_IF(pri != alt);
op_JSLESS:
    JUMP_IF(pri < alt);
op_JSLEQ:
    JUMP_IF(pri <= alt);
op_JSGRTR:
    JUMP_IF(pri > alt);
op_JSGEQ:
    JUMP_IF(pri >= alt);
op_SHL:
    pri = cell(ucell(pri) << (alt & 31));
    NEXT(1);
op_SHR:
    pri = cell(ucell(pri) >> (alt & 31));
    NEXT(1);
op_SSHR:
    pri >>= (alt & 31);
    NEXT(1);
op_SMUL:
    pri = cell(ucell(pri) * ucell(alt));
    NEXT(1);
op_SDIV:
    DIVIDE(pri, alt);
    NEXT(1);
op_SDIV_ALT:
    DIVIDE(alt, pri);
    NEXT(1);
op_ADD:
    pri = cell(ucell(pri) + ucell(alt));
    NEXT(1);
op_SUB:
    pri = cell(ucell(pri) - ucell(alt));
    NEXT(1);
op_SUB_ALT:
    pri = cell(ucell(alt) - ucell(pri));
    NEXT(1);
op_AND:
    pri &= alt;
    NEXT(1);
op_OR:
    pri |= alt;
    NEXT(1);
op_XOR:
    pri ^= alt;
    NEXT(1);
op_NOT:
    pri = !pri;
    NEXT(1);
op_NEG:
    pri = cell(0u - ucell(pri));
    NEXT(1);
op_INVERT:
    pri = ~pri;
    NEXT(1);
op_ADD_C:
    pri = cell(ucell(pri) + ucell(OPERAND(1)));
    NEXT(2);
op_SMUL_C:
    pri = cell(ucell(pri) * ucell(OPERAND(1)));
    NEXT(2);
op_ZERO_PRI:
    pri = 0;
    NEXT(1);
op_ZERO_ALT:
    alt = 0;
    NEXT(1);
op_ZERO:
    WRITE(OPERAND(1), 0);
    NEXT(2);
op_ZERO_S:
    WRITE(frm + ucell(OPERAND(1)), 0);
    NEXT(2);
op_EQ:
    pri = pri == alt;
    NEXT(1);
op_NEQ:
    pri = pri != alt;
    NEXT(1);
op_SLESS:
    pri = pri < alt;
    NEXT(1);
op_SLEQ:
    pri = pri <= alt;
    NEXT(1);
op_SGRTR:
    pri = pri > alt;
    NEXT(1);
op_SGEQ:
    pri = pri >= alt;
    NEXT(1);
op_EQ_C_PRI:
    pri = pri == OPERAND(1);
    NEXT(2);
op_INC_PRI:
    pri = cell(ucell(pri) + 1u);
    NEXT(1);
op_INC_ALT:
    alt = cell(ucell(alt) + 1u);
    NEXT(1);
op_INC : {
    cell v;
    READ(OPERAND(1), v);
    WRITE(OPERAND(1), cell(ucell(v) + 1u));
    NEXT(2);
}
op_INC_S : {
    cell v;
    READ(frm + ucell(OPERAND(1)), v);
    WRITE(frm + ucell(OPERAND(1)), cell(ucell(v) + 1u));
    NEXT(2);
}
op_INC_I : {
    cell v;
    READ(pri, v);
    WRITE(pri, cell(ucell(v) + 1u));
    NEXT(1);
}
op_DEC_PRI:
    pri = cell(ucell(pri) - 1u);
    NEXT(1);
op_DEC_ALT:
    alt = cell(ucell(alt) - 1u);
    NEXT(1);
op_DEC : {
    cell v;
    READ(OPERAND(1), v);
    WRITE(OPERAND(1), cell(ucell(v) - 1u));
    NEXT(2);
}
op_DEC_S : {
    cell v;
    READ(frm + ucell(OPERAND(1)), v);
    WRITE(frm + ucell(OPERAND(1)), cell(ucell(v) - 1u));
    NEXT(2);
}
op_DEC_I : {
    cell v;
    READ(pri, v);
    WRITE(pri, cell(ucell(v) - 1u));
    NEXT(1);
}
op_MOVS : {
    ucell n = ucell(OPERAND(1));
    if (n > 0) {
        if (!VALID(ucell(pri), n) || !VALID(ucell(alt), n)) goto err_mem;
        memmove(data + ucell(alt), data + ucell(pri), n);
    }
    NEXT(2);
}
op_FILL : {
    ucell n = ucell(OPERAND(1));
    if (n > 0) {
        if (!VALID(ucell(alt), n)) goto err_mem;
        for (ucell k = 0; k < n; k += 4)
            memcpy(data + ucell(alt) + k, &pri, 4);
    }
    NEXT(2);
}
op_HALT:
    if (OPERAND(1) == 0) {
        if (retval) *retval = pri;
        rc = ERR_NONE;
    } else {
        rc = OPERAND(1);
    }
    ip += 2;
    goto leave;
op_BOUNDS:
    if (ucell(pri) > ucell(OPERAND(1))) goto err_bounds;
    NEXT(2);
op_SLEEP:
    ip += 1;
    --budget;
    rc = ERR_SLEEP;
    goto leave;
op_SWITCH : {
    const intptr_t* tbl = TARGET(1);
    cell n = cell(tbl[1]);
    ip = reinterpret_cast<const intptr_t*>(tbl[2]);
    for (cell k = 0; k < n; ++k)
        if (cell(tbl[3 + 2 * k]) == pri) {
            ip = reinterpret_cast<const intptr_t*>(tbl[4 + 2 * k]);
            break;
        }
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
}
op_CASETBL:
    goto err_instr;
op_SHL_C_PRI:
    pri = cell(ucell(pri) << (OPERAND(1) & 31));
    NEXT(2);
op_SHL_C_ALT:
    alt = cell(ucell(alt) << (OPERAND(1) & 31));
    NEXT(2);
op_SWAP_PRI : {
    cell t;
    if (stk + 4 > stp) goto err_stacklow;
    memcpy(&t, data + stk, 4);
    memcpy(data + stk, &pri, 4);
    pri = t;
    NEXT(1);
}
op_SWAP_ALT : {
    cell t;
    if (stk + 4 > stp) goto err_stacklow;
    memcpy(&t, data + stk, 4);
    memcpy(data + stk, &alt, 4);
    alt = t;
    NEXT(1);
}
op_PUSH_R : {
    uint64_t n = ucell(OPERAND(1));
    if (stk < hea + kStackMargin + 4 * n) goto err_stack;
    for (uint64_t k = 0; k < n; ++k) {
        stk -= 4;
        memcpy(data + stk, &pri, 4);
    }
    NEXT(2);
}

// Fused sequences: when the budget could run out inside one, run only its first part,
// so that a suspension lands exactly where it would without fusion.
#define FUSED_GUARD(first, parts)                                                                            \
    if (__builtin_expect(budget < (parts)-1, 0)) goto first;                                                 \
    budget -= (parts)-1
#define CMP_S_C_J(name, cond)                                                                                \
    fop_CMP_S_C_##name : FUSED_GUARD(op_LOAD_S_PRI, 4);                                                      \
    READ(frm + ucell(OPERAND(1)), alt);                                                                      \
    pri = OPERAND(4);                                                                                        \
    ip = (cond) ? TARGET(6) : ip + 7;                                                                        \
    if (__builtin_expect(--budget < 0, 0)) goto suspend;                                                     \
    DISPATCH();
    CMP_S_C_J(JSGRTR, pri > alt)
    CMP_S_C_J(JSGEQ, pri >= alt)
    CMP_S_C_J(JSLESS, pri < alt)
    CMP_S_C_J(JSLEQ, pri <= alt)
    CMP_S_C_J(JEQ, pri == alt)
    CMP_S_C_J(JNEQ, pri != alt)
#undef CMP_S_C_J
fop_INDEX_S_ADDR:
    FUSED_GUARD(op_LOAD_S_PRI, 4);
    READ(frm + ucell(OPERAND(1)), pri);
    if (ucell(pri) > ucell(OPERAND(3))) goto err_bounds;
    alt = OPERAND(5);
    pri = cell(ucell(alt) + ucell(pri) * 4u);
    NEXT(7);
fop_INDEX_S_LOAD:
    FUSED_GUARD(op_LOAD_S_PRI, 4);
    READ(frm + ucell(OPERAND(1)), pri);
    if (ucell(pri) > ucell(OPERAND(3))) goto err_bounds;
    alt = OPERAND(5);
    READ(ucell(alt) + ucell(pri) * 4u, pri);
    NEXT(7);
fop_ADD_S_S:
    FUSED_GUARD(op_LOAD_S_PRI, 4);
    READ(frm + ucell(OPERAND(1)), alt);
    READ(frm + ucell(OPERAND(4)), pri);
    pri = cell(ucell(pri) + ucell(alt));
    NEXT(6);
fop_MOD_C:
    FUSED_GUARD(op_MOVE_ALT, 4);
    DIVIDE(pri, OPERAND(2));
    pri = alt;
    NEXT(5);
fop_DIV_C:
    FUSED_GUARD(op_MOVE_ALT, 3);
    DIVIDE(pri, OPERAND(2));
    NEXT(4);
fop_STORE_C_I:
    FUSED_GUARD(op_MOVE_ALT, 3);
    alt = pri;
    pri = OPERAND(2);
    WRITE(alt, pri);
    NEXT(4);
fop_STORE_ZERO_I:
    FUSED_GUARD(op_MOVE_ALT, 3);
    alt = pri;
    pri = 0;
    WRITE(alt, 0);
    NEXT(3);
fop_LOAD_S_PRI_PUSH_PRI:
    FUSED_GUARD(op_LOAD_S_PRI, 2);
    READ(frm + ucell(OPERAND(1)), pri);
    PUSH(pri);
    NEXT(3);
fop_CONST_PRI_PUSH_PRI:
    FUSED_GUARD(op_CONST_PRI, 2);
    pri = OPERAND(1);
    PUSH(pri);
    NEXT(3);
fop_LOAD_S_PRI_MOVE_ALT:
    FUSED_GUARD(op_LOAD_S_PRI, 2);
    READ(frm + ucell(OPERAND(1)), pri);
    alt = pri;
    NEXT(3);
fop_LOAD_S_PRI_LOAD_S_ALT:
    FUSED_GUARD(op_LOAD_S_PRI, 2);
    READ(frm + ucell(OPERAND(1)), pri);
    READ(frm + ucell(OPERAND(3)), alt);
    NEXT(4);
fop_LOAD_S_PRI_CONST_ALT:
    FUSED_GUARD(op_LOAD_S_PRI, 2);
    READ(frm + ucell(OPERAND(1)), pri);
    alt = OPERAND(3);
    NEXT(4);
fop_PUSH_C_CALL:
    FUSED_GUARD(op_PUSH_C, 2);
    PUSH(OPERAND(1));
    PUSH(cell(ip + 4 - codeBase));
    ip = TARGET(3);
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
fop_PUSH_C_SYSREQ:
    FUSED_GUARD(op_PUSH_C, 2);
    PUSH(OPERAND(1));
    ip += 2;
    CALL_NATIVE(OPERAND(1));
    NEXT(2);
fop_PUSH_C_SYSREQ_STACK : {
    FUSED_GUARD(op_PUSH_C, 3);
    PUSH(OPERAND(1));
    ip += 2;
    CALL_NATIVE(OPERAND(1));
    ip += 2;
    int64_t s = int64_t(stk) + OPERAND(1);
    alt = cell(stk);
    if (s > int64_t(stp)) goto err_stacklow;
    if (s < int64_t(hea + kStackMargin)) goto err_stack;
    stk = uint64_t(s);
    NEXT(2);
}
fop_MOVE_ALT_CONST_PRI:
    FUSED_GUARD(op_MOVE_ALT, 2);
    alt = pri;
    pri = OPERAND(2);
    NEXT(3);
fop_PUSH_PRI_PUSH_ALT:
    FUSED_GUARD(op_PUSH_PRI, 2);
    PUSH(pri);
    PUSH(alt);
    NEXT(2);
fop_POP_ALT_ADD:
    FUSED_GUARD(op_POP_ALT, 2);
    POP(alt);
    pri = cell(ucell(pri) + ucell(alt));
    NEXT(2);

err_mem:
    rc = ERR_MEMACCESS;
    goto stop;
err_bounds:
    rc = ERR_BOUNDS;
    goto stop;
err_native_missing:
    rc = ERR_NOTFOUND;
    goto stop;
err_params:
    rc = ERR_PARAMS;
    goto stop;
err_native:
    rc = m->error;
    goto stop;
err_stack:
    rc = ERR_STACKERR;
    goto stop;
err_stacklow:
    rc = ERR_STACKLOW;
    goto stop;
err_heaplow:
    rc = ERR_HEAPLOW;
    goto stop;
err_divide:
    rc = ERR_DIVIDE;
    goto stop;
err_instr:
    rc = ERR_INVINSTR;
    goto stop;
stop:
leave:
    SAVE();
    return rc;
suspend:
#ifndef __clang__
    __attribute__((cold)); // GCC places the block out of line; Clang takes no label attribute
#endif
    // Kept apart from the other exits so that the hot handlers carry no set-up for it.
    SAVE();
    return ERR_SLEEP;

#undef VALID
#undef READ
#undef WRITE
#undef PUSH
#undef POP
#undef OPERAND
#undef TARGET
#undef DISPATCH
#undef NEXT
#undef JUMP_IF
#undef DIVIDE
#undef FUSED_GUARD
#undef CALL_NATIVE
#undef SAVE
}
