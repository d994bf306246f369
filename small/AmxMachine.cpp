// AmxMachine.cpp — loading, verification and translation of compiled files, native
// binding, and the operations natives use. The fusion of instructions at load is in
// AmxFuse.cpp, the interpreter loop in AmxMachineLoop.cpp. Needs small/AmxFormat.h and, to recognise
// the standard float natives, small/AmxNatives.h.
#include "small/AmxMachine.h"

#include "small/AmxNatives.h"

#include <cstring>

using namespace amx;

// Interpret loads this into a local, counts there, and SAVE stores it back when the run leaves. At
// the initial 0 a run completes one instruction before --budget gives -1 and suspends it.
int32_t instructionBudget = 0;

namespace {

// Builds the value byte by byte, so neither the alignment of p nor the host's byte order matters:
// 78 56 34 12 gives 0x12345678. Widening before the shift keeps p[3] << 24 out of the sign bit of
// an int.
uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Rd16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Copies the name at `offset` of the names section when it is terminated inside the
// section and not too long; null otherwise.
const char* NameAt(const uint8_t* names, uint32_t namesSize, uint32_t offset) {
    // This test comes first so that room below is at least 1 and the subtraction cannot wrap.
    if (offset >= namesSize) return nullptr;
    const char* s = reinterpret_cast<const char*>(names + offset);
    size_t room = namesSize - offset;
    size_t n = strnlen(s, room);
    // n == room means no terminator was found inside the section. With 5 bytes left, "main" plus
    // its zero gives n = 4 and passes; with 4 bytes left it gives n = 4 == room and is refused.
    if (n == room || n == 0 || n > kMaxNameLength) return nullptr;
    return s;
}

} // namespace

size_t AmxMachine::MemoryNeeded(const void* file, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(file);
    if (!p || size < kHeaderSize || memcmp(p, kMagic, 4) != 0) return 0;
    uint64_t fileSize = Rd32(p + 12), dataOffset = Rd32(p + 24), dataSizeField = Rd32(p + 28);
    uint64_t stackHeap = Rd32(p + 32);
    // A data offset of 1000, 200 data bytes and 4096 bytes of heap and stack give 5296. Three
    // 32-bit fields cannot wrap a 64-bit sum.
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

    // Cells are 4 bytes. Whole-cell sizes make codeSize / 4 exact and start HEA and STK on cell
    // boundaries.
    if (codeSize % 4 || dSize % 4 || stackHeap % 4 || dataOff % 4) return ERR_FORMAT;
    if (stackHeap < kMinStackHeap) return ERR_FORMAT;
    // The data must be the last section, because the heap continues directly behind it in the same
    // block.
    if (fileSize != dataOff + dSize) return ERR_FORMAT;
    uint64_t total = dataOff + dSize + stackHeap;
    if (total > kMaxMemory || total > size) return ERR_FORMAT;
    // Sections in their order, each inside the file.
    if (pubOff < kHeaderSize || pubOff + 8 * nPub > natOff || natOff + 4 * nNat > namOff ||
        namOff + namSize > codeOff || codeOff + codeSize > dataOff)
        return ERR_FORMAT;
    if (codeSize == 0) return ERR_FORMAT;

    // Each name offset is checked here once, which is why NativeName and PublicName return
    // pointers into the section without testing them again.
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
    // Script addresses count from the start of the data. With 200 data bytes and 4096 of heap and
    // stack, HEA starts at 200 and STK at STP = 4296; the heap grows up, the stack down, and the
    // gap between them is invalid.
    m.stp = ucell(dSize + stackHeap);
    m.hea = m.dataSize;
    m.stk = m.stp;
    m.codeCells = ucell(codeSize / 4);
    m.numPublics = uint32_t(nPub);
    // Must be set before Translate, which checks SYSREQ operands against it.
    m.numNatives = uint32_t(nNat);
    m.publicsOffset = uint32_t(pubOff);
    m.nativesOffset = uint32_t(natOff);
    m.namesOffset = uint32_t(namOff);
    m.namesSize = uint32_t(namSize);
    m.codeOffset = uint32_t(codeOff);
    if (int err = m.Translate(p + codeOff, m.codeCells)) return err;

    // An address inside the code is not enough: it may fall on an operand, whose slot holds no
    // handler address.
    auto isStart = [&](uint64_t address) { return address < m.codeCells && m.starts[address] == 1; };
    // A file without a main entry is accepted. Its mainEntry of -1 makes Execute answer ERR_INDEX
    // for kEntryMain, while public functions still run.
    if (entry != kNoEntry && !isStart(entry)) return ERR_FORMAT;
    m.mainEntry = entry == kNoEntry ? -1 : cell(entry);
    for (uint64_t i = 0; i < nPub; ++i)
        if (!isStart(Rd32(p + pubOff + 8 * i))) return ERR_FORMAT;

    // The trailing () zeroes the table. A null entry means unbound: Register fills it, and
    // CALL_NATIVE stops the script with ERR_NOTFOUND if it is still null.
    m.natives.reset(new AmxNative[m.numNatives + 1]());
    m.intrinsics.reset(new uint8_t[m.numNatives + 1]());
    // Has as many entries as code has slots, because Interpret reaches the entry of a slot by
    // adding one fixed distance to the slot's address.
    m.aux.reset(new uint64_t[size_t(m.codeCells) + 1]());
    // Jump slots hold pointers into the code array itself. The move below hands over that array
    // without relocating it, so they stay valid.
    m.Fuse();
    *this = std::move(m);
    return 0;
}

// Walks the code once to find instruction starts and check opcodes and operands,
// then a second time to check targets and fill the translated slots.
int AmxMachine::Translate(const uint8_t* src, uint32_t cells) {
    auto at = [&](uint32_t i) { return cell(Rd32(src + 4 * size_t(i))); };
    starts.reset(new uint8_t[cells]());
    // Targets cannot be checked in this pass, since a forward jump names a cell whose start mark
    // is not set yet.
    for (uint32_t i = 0; i < cells;) {
        cell op = at(i);
        if (op < 0 || op >= OP_COUNT) return ERR_INVINSTR;
        uint64_t len = 1;
        if (op == OP_CASETBL) {
            // The count and the lone target behind it must exist before the count is read. A table
            // with n = 2 takes 7 cells: opcode, count, that target, and two pairs of value and
            // target.
            if (i + 2 >= uint64_t(cells)) return ERR_FORMAT;
            cell n = at(i + 1);
            if (n < 0) return ERR_FORMAT;
            len = 3 + 2 * uint64_t(n);
        } else {
            len += kOperandCount[op];
        }
        // len can be near 2^32 for a large case count, so the sum is taken in 64 bits. Passing
        // here also makes the read of the first operand below stay inside the code.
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
            // Negative multiples pass, as -8 % 4 is 0, so STACK and HEAP can move either way but
            // only by whole cells.
            if (v % 4) return ERR_FORMAT;
            if (op == OP_FILL && v < 0) return ERR_FORMAT;
            break;
        case OP_MOVS:
        case OP_PUSH_R:
            if (v < 0) return ERR_FORMAT;
            break;
        case OP_SYSREQ:
            // The unsigned cast turns a negative index into a huge one, so one comparison covers
            // both ends. CALL_NATIVE indexes natives without a further check.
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
    // DISPATCH jumps to whatever address a slot holds, so a target must be an instruction start. A
    // JUMP at cell 0 with operand 1 would land on its own operand; starts[1] is 0 and the file is
    // refused.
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
        // Operands are copied as plain numbers first; the switch below then overwrites those that
        // are code addresses with slot pointers.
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
            // Being an instruction start is not enough here: the cells behind the target must have
            // the count and pair layout that only a CASETBL was checked for.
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

int AmxMachine::Register(const AmxNativeInfo* table, int count) {
    if (!base) return ERR_INVSTATE;
    for (uint32_t i = 0; i < numNatives; ++i) {
        // Bound entries are kept, so Register can be called with several tables in turn and the
        // earlier one wins. A call that returns ERR_NOTFOUND still leaves its matches bound.
        if (natives[i]) continue;
        const char* name = NativeName(i);
        for (int k = 0; count < 0 ? table[k].name != nullptr : k < count; ++k) {
            if (table[k].name && table[k].func && strcmp(table[k].name, name) == 0) {
                natives[i] = table[k].func;
                break;
            }
        }
    }
    // Natives bound to the float table's own arithmetic can run inline (AmxMachineLoop.cpp).
    bool anyInline = false;
    for (uint32_t i = 0; i < numNatives; ++i) {
        intrinsics[i] = 0;
        // Compares function pointers, not names: a native with a float name but bound to another
        // function stays 0 and is not taken for the standard one. The index is stored plus one to
        // keep 0 free for "none", so table entry 3 becomes 4.
        for (int k = 0; natives[i] && floatNatives[k].name; ++k)
            if (natives[i] == floatNatives[k].func) {
                intrinsics[i] = uint8_t(k + 1);
                anyInline = true;
            }
    }
    if (anyInline) Fuse();
    for (uint32_t i = 0; i < numNatives; ++i)
        if (!natives[i]) return ERR_NOTFOUND;
    return 0;
}

const char* AmxMachine::NativeName(uint32_t i) const {
    if (!base || i >= numNatives) return nullptr;
    return reinterpret_cast<const char*>(base + namesOffset + Rd32(base + nativesOffset + 4 * i));
}

const char* AmxMachine::PublicName(uint32_t i) const {
    // An entry is 8 bytes, the code address and then the name offset. For i = 2 the address is at
    // publicsOffset + 16 and the name offset at + 20.
    if (!base || i >= numPublics) return nullptr;
    return reinterpret_cast<const char*>(base + namesOffset + Rd32(base + publicsOffset + 8 * i + 4));
}

cell AmxMachine::PublicAddress(uint32_t i) const {
    // Execute relies on this negative result to report ERR_INDEX for an unknown public function.
    if (!base || i >= numPublics) return -1;
    return cell(Rd32(base + publicsOffset + 8 * i));
}

// The valid cells for a script are [0, HEA) and [STK, STP); checks run in 64 bits so
// that no address can wrap into range.
bool AmxMachine::ReadCell(cell address, cell* value) const {
    // Address -4 becomes 4294967292, and adding 4 gives 2^32 rather than 0, so it fails both
    // ranges.
    uint64_t a = ucell(address);
    if (!data || !((a + 4 <= hea) || (a >= stk && a + 4 <= stp))) return false;
    // memcpy because the address need not be a multiple of 4 here, unlike in GetRange, which hands
    // out a cell pointer.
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
    // With HEA 200 and STK 4000, address 200 and no cells gives end = 200, which passes the test
    // above and is refused here.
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
    // A string that starts below HEA may not run past HEA; otherwise STP is the limit. The pointer
    // has to come from GetAddress, which refuses the gap.
    uint64_t limit = a < hea ? hea : stp;
    uint64_t cells = (limit - a) / 4;
    if (cells == 0) return ERR_MEMACCESS;
    // The first character of a packed string sits in the top byte, so its first cell is at least
    // 256. "Hi" packed is 0x48690000: two nonzero bytes, then a zero at shift 8, giving length 2.
    // An empty string is below 256 and gets 0 from the unpacked loop.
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
    // Reaching the limit without a terminator is no error, as in the packed branch: the length is
    // then the characters up to the limit.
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
    // source[0] may be read only now, after StringLength has accepted the pointer. The test must
    // match the one there, or length and characters would disagree.
    bool packed = ucell(source[0]) >= 256;
    size_t n = 0;
    // One byte stays reserved for the zero: "hello" into size 4 stops at n = 3 and leaves "hel".
    // Packed character 5 is in cell 1 at shift 16.
    for (; n < size_t(len) && n + 1 < size; ++n)
        dest[n] = packed ? char((ucell(source[n / 4]) >> (24 - 8 * (n % 4))) & 0xFF) : char(source[n]);
    dest[n] = 0;
    return 0;
}

// CALL_NATIVE clears error before the native and tests it after, so the native runs to its end
// before the script stops. A later call replaces the earlier code, and raising 0 cancels it.
int AmxMachine::RaiseError(int err) {
    error = err;
    return 0;
}
