// ScDisasm.cpp — listing of compiled scripts (see ScDisasm.h).
#include "small/ScDisasm.h"

#include "small/AmxFormat.h"

#include <cstdio>
#include <map>

namespace {

// Reads a little-endian value and gives 0 where its four bytes don't fit in the file. The second
// test catches an `at` near the top of size_t, where at + 4 wraps to a small number and passes the
// first.
uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
    if (at + 4 > f.size() || at + 4 < at) return 0;
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

// The index is 64-bit so that the sum of two large offsets cannot wrap back into the file. A final
// '?' marks a name that met the end of the name section or file, or ran past 63 characters. The
// result has at most 64 characters, which keeps the lines built in ScDisassemble within their
// buffer.
std::string Name(const std::vector<uint8_t>& f, uint32_t namesOffset, uint32_t namesSize, uint32_t offset) {
    std::string s;
    for (uint64_t i = uint64_t(namesOffset) + offset; i < uint64_t(namesOffset) + namesSize && i < f.size();
         i++) {
        if (f[i] == 0) return s;
        if (s.size() >= 63) break;
        s += (f[i] >= 32 && f[i] < 127) ? char(f[i]) : '?';
    }
    return s + "?";
}

} // namespace

std::string ScDisassemble(const std::vector<uint8_t>& f) {
    using namespace amx;
    std::string out;
    char line[160];
    if (f.size() < kHeaderSize || f[0] != kMagic[0] || f[1] != kMagic[1] || f[2] != kMagic[2] ||
        f[3] != kMagic[3])
        return "not a compiled script\n";
    uint32_t codeOffset = Get32(f, 16), codeSize = Get32(f, 20), dataSize = Get32(f, 28),
             stackHeap = Get32(f, 32);
    uint32_t publicsOffset = Get32(f, 36), numPublics = Get32(f, 40), nativesOffset = Get32(f, 44);
    uint32_t numNatives = Get32(f, 48), namesOffset = Get32(f, 52), namesSize = Get32(f, 56),
             mainEntry = Get32(f, 60);
    snprintf(line, sizeof line, "version %u, code %u, data %u, stack/heap %u bytes\n",
             unsigned(f[4] | f[5] << 8), codeSize, dataSize, stackHeap);
    out += line;
    std::map<uint32_t, std::string> functions;
    // 8ull makes the product 64-bit: a count of 0x20000000 would give 0 in 32 bits and pass. A
    // table that doesn't fit counts as empty, and the listing goes on.
    if (uint64_t(publicsOffset) + 8ull * numPublics > f.size()) {
        out += "public table outside the file\n";
        numPublics = 0;
    }
    if (uint64_t(nativesOffset) + 4ull * numNatives > f.size()) {
        out += "native table outside the file\n";
        numNatives = 0;
    }
    for (uint32_t i = 0; i < numPublics; i++) {
        uint32_t addr = Get32(f, size_t(publicsOffset) + 8 * i);
        std::string name = Name(f, namesOffset, namesSize, Get32(f, size_t(publicsOffset) + 8 * i + 4));
        functions[addr] = name;
        snprintf(line, sizeof line, "public %s @ %u%s\n", name.c_str(), addr,
                 addr == mainEntry ? " (main)" : "");
        out += line;
    }
    std::vector<std::string> natives;
    for (uint32_t i = 0; i < numNatives; i++) {
        natives.push_back(Name(f, namesOffset, namesSize, Get32(f, size_t(nativesOffset) + 4 * i)));
        snprintf(line, sizeof line, "native %u %s\n", i, natives.back().c_str());
        out += line;
    }
    if (uint64_t(codeOffset) + codeSize > f.size()) {
        out += "code section outside the file\n";
        return out;
    }
    // ip and the keys of `functions` count cells, not bytes; 42 bytes of code give 10 cells, and
    // the odd two are ignored.
    uint32_t cells = codeSize / 4;
    auto cellAt = [&](uint32_t i) { return cell(Get32(f, size_t(codeOffset) + 4 * size_t(i))); };
    for (uint32_t ip = 0; ip < cells;) {
        cell op = cellAt(ip);
        if (functions.count(ip)) out += functions[ip] + ":\n";
        // Must come before op is used as an index into the opcode tables. An unknown value takes
        // one cell, and decoding resumes at the next.
        if (op < 0 || op >= OP_COUNT) {
            snprintf(line, sizeof line, "%05u  ?? %d\n", ip, op);
            out += line;
            ip++;
            continue;
        }
        snprintf(line, sizeof line, "%05u  %s", ip, kOpcodeName[op]);
        out += line;
        // A case table has a variable length: opcode, count, default target, then pairs of value
        // and target. With ip 10 and count 2 the pairs start at 13 and 15, and decoding goes on at
        // 17.
        if (op == OP_CASETBL) {
            cell n = ip + 1 < cells ? cellAt(ip + 1) : 0;
            snprintf(line, sizeof line, " %d default %05d\n", n, ip + 2 < cells ? cellAt(ip + 2) : 0);
            out += line;
            uint32_t p = ip + 3;
            for (cell k = 0; k < n && p + 1 < cells; k++, p += 2) {
                snprintf(line, sizeof line, "         case %d -> %05d\n", cellAt(p), cellAt(p + 1));
                out += line;
            }
            ip = p;
            continue;
        }
        int count = kOperandCount[op];
        // An instruction cut off by the end of the code shows only the operands that exist.
        for (int k = 0; k < count && ip + 1 + k < cells; k++) {
            cell v = cellAt(ip + 1 + k);
            snprintf(line, sizeof line, " %d", v);
            out += line;
            if (op == OP_SYSREQ && v >= 0 && size_t(v) < natives.size()) out += "  ; " + natives[v];
            if (op == OP_CALL && functions.count(uint32_t(v))) out += "  ; " + functions[uint32_t(v)];
        }
        out += "\n";
        ip += 1 + count;
    }
    return out;
}
