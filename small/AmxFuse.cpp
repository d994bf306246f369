// AmxFuse.cpp — the load-time translation of code for the loop: every opcode cell
// becomes the address of its handler, and frequent sequences become fused instructions
// (the longest form that matches), with the reciprocals of constant divisors beside
// their operands. Also names the instruction at an address for the disassembly.
// Needs small/AmxFusedForms.h and small/AmxNatives.h (the float natives by name).
#include "small/AmxFusedForms.h"
#include "small/AmxNatives.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace amx;

namespace {

uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ceil(2^64 / d): with it n / d and n % d come from multiplications, exactly for every
// 0 <= n < 2^32 and 2 <= d < 2^32.
uint64_t Reciprocal(cell d) {
    return UINT64_MAX / uint64_t(ucell(d)) + 1;
}

} // namespace

const AmxFusedForm* AmxMachine::FusedForms(int* count) {
    *count = int(FOP_COUNT) - int(OP_COUNT);
    return kForms;
}

const char* AmxMachine::InstructionAt(cell address) const {
    if (!code || ucell(address) >= codeCells || starts[address] != 1) return nullptr;
    const void* const* handlers = Handlers();
    for (int i = 0; i < FOP_COUNT; ++i)
        if (reinterpret_cast<const void*>(code[address]) == handlers[i])
            return i < OP_COUNT ? kOpcodeName[i] : kForms[i - OP_COUNT].name;
    return nullptr;
}

void AmxMachine::Fuse() {
    const uint8_t* src = base + codeOffset;
    auto at = [&](uint32_t i) { return cell(Rd32(src + 4 * size_t(i))); };
    auto length = [&](uint32_t i) {
        cell op = at(i);
        return op == OP_CASETBL ? 3 + 2 * uint32_t(at(i + 1)) : 1 + uint32_t(kOperandCount[op]);
    };
    // Forms by first opcode, longest first.
    static const std::vector<int>* byFirst = [] {
        auto* lists = new std::vector<int>[OP_COUNT];
        for (int f = 0; f < int(FOP_COUNT) - int(OP_COUNT); ++f)
            lists[kForms[f].parts[0].op].push_back(f);
        for (int op = 0; op < OP_COUNT; ++op)
            std::stable_sort(lists[op].begin(), lists[op].end(),
                             [](int a, int b) { return kForms[a].length > kForms[b].length; });
        return lists;
    }();
    cell operands[AmxFusedForm::kMaxParts] = {}; // of the parts matched so far
    auto matches = [&](const Part& part, uint32_t pos, cell before) {
        cell op = at(pos);
        if (op != part.op) return false;
        cell operand = kOperandCount[op] > 0 ? at(pos + 1) : 0;
        const int64_t base = operand, limit = before; // for DataCells and DataBytes
        switch (part.rule) {
        case Part::Any:
            return true;
        case Part::Operand:
            return operand == part.value;
        case Part::Divisor:
            return operand >= 2;
        case Part::SameCell:
            return operand == operands[part.value];
        case Part::Native: {
            uint8_t k = intrinsics[ucell(operand)];
            return k != 0 && strcmp(floatNatives[k - 1].name, part.native) == 0;
        }
        case Part::ToProc:
            return at(ucell(operand)) == OP_PROC;
        case Part::ToReturn:
            return at(ucell(operand)) == OP_RETN;
        case Part::ToCompare: {
            uint32_t t = ucell(operand);
            const cell body[] = {OP_PROC,   OP_PUSH_S, 16,       OP_PUSH_S, 12,          OP_PUSH_C,  8,
                                 OP_SYSREQ, -1,        OP_STACK, 12,        OP_ZERO_ALT, part.value, OP_RETN};
            if (uint64_t(t) + 14 > codeCells) return false;
            for (uint32_t k = 0; k < 14; ++k)
                if (body[k] != -1 && at(t + k) != body[k]) return false;
            uint8_t n = intrinsics[ucell(at(t + 8))];
            return n != 0 && strcmp(floatNatives[n - 1].name, "floatcmp") == 0;
        }
        case Part::DataCells:
            return base >= 0 && limit >= 0 && base + 4 * (limit + 1) <= int64_t(dataSize);
        case Part::DataBytes:
            return base >= 0 && limit >= 0 && base + limit + 4 <= int64_t(dataSize);
        }
        return false;
    };
    const void* const* handlers = Handlers();
    for (uint32_t i = 0; i < codeCells; i += length(i)) {
        cell op = at(i);
        code[i] = reinterpret_cast<intptr_t>(handlers[op]);
        if (!fusion || op == OP_CASETBL) continue;
        for (int f : byFirst[op]) {
            const AmxFusedForm& form = kForms[f];
            uint32_t pos = i;
            cell before = 0; // the previous part's operand
            int k = 0;
            for (; k < form.length; ++k) {
                if (pos >= codeCells || !matches(form.parts[k], pos, before)) break;
                before = operands[k] = kOperandCount[at(pos)] > 0 ? at(pos + 1) : 0;
                pos += length(pos);
            }
            if (k < form.length) continue;
            code[i] = reinterpret_cast<intptr_t>(handlers[OP_COUNT + f]);
            // A constant divisor: its reciprocal beside its operand slot.
            for (uint32_t p = i, n = 0; n < uint32_t(form.length); ++n, p += length(p))
                if (form.parts[n].rule == Part::Divisor) aux[p + 1] = Reciprocal(at(p + 1));
            break;
        }
    }
}
