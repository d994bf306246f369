// machine_fusion_test.cpp — every fused instruction of the abstract machine against the
// plain sequence it stands for: each form's instructions, with operands and machine
// states drawn from tables of ordinary and failing values, run with fusion on and off
// under budgets that suspend before, inside and after the sequence. Return code,
// registers, memory and the instructions counted must agree at every stop.
#include "small/AmxFloat.h"
#include "small/AmxMachine.h"
#include "small/AmxNatives.h"

#include "AmxAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace amx;

namespace {

cell Twice(AmxMachine*, const cell* params) {
    return params[0] >= 4 ? cell(ucell(params[1]) * 2u) : -1;
}
cell Fail(AmxMachine* amx, const cell*) {
    return amx->RaiseError(ERR_NATIVE);
}
const AmxNativeInfo kTestNatives[] = {{"twice", Twice}, {"fail", Fail}, {nullptr, nullptr}};

struct Outcome {
    int rc;
    cell pri, alt, frm, cip, retval;
    ucell stk, hea;
    int32_t budget;
    std::vector<uint8_t> memory;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "rc " << o.rc << " pri " << o.pri << " alt " << o.alt << " frm " << o.frm << " cip "
               << o.cip << " stk " << o.stk << " hea " << o.hea << " budget " << o.budget << " result "
               << o.retval;
}

// Loads `file` with fusion on or off and runs main in slices of `slice` + 1
// instructions; one outcome per stop. `form` gets the name of what runs at `at`.
std::vector<Outcome> RunSlices(const std::vector<uint8_t>& file, bool fused, int32_t slice, cell at,
                               std::string* form) {
    AmxMachine::fusion = fused;
    std::vector<uint8_t> block = file;
    block.resize(std::max(block.size(), AmxMachine::MemoryNeeded(file.data(), file.size())));
    AmxMachine m;
    std::vector<Outcome> stops;
    if (m.Init(block.data(), block.size()) != 0 || m.Register(floatNatives, -1) == ERR_INVSTATE ||
        m.Register(kTestNatives, -1) != 0) {
        AmxMachine::fusion = true;
        return stops;
    }
    if (form) *form = m.InstructionAt(at) ? m.InstructionAt(at) : "";
    int rc = ERR_SLEEP;
    for (int n = 0; rc == ERR_SLEEP && n < 40; ++n) {
        cell result = 0;
        instructionBudget = slice;
        rc = m.Execute(&result, n == 0 ? kEntryMain : kEntryContinue);
        const size_t from = size_t(m.data - block.data());
        stops.push_back({rc, m.pri, m.alt, m.frm, m.cip, result, m.stk, m.hea, instructionBudget,
                         std::vector<uint8_t>(block.begin() + from, block.begin() + from + m.stp)});
    }
    AmxMachine::fusion = true;
    return stops;
}

// Operand and state tables: ordinary values next to ones that make a part fail.
const cell kFrameOffsets[] = {-4, -8, -12, -16, 0, 4, 8, 12, -4000, 2};
const cell kValues[] = {0, 1, -1, 2, 3, 4, 7, 8, 12, 60, -7, 1000003, INT32_MIN, INT32_MAX, 0x3F800000};
const cell kDivisors[] = {2, 3, 7, 10, 16, 1000003, INT32_MAX};
const cell kLimits[] = {0, 3, 10, 1000};
const cell kDataLimits[] = {0, 3, 10}; // arrays that fit the program's 16 data cells
const cell kStackSteps[] = {4, 8, 12, 16, 0, -4, 4000};
const cell kByteCounts[] = {0, 4, 8, -4, 4000};
const int kFills[] = {0, 49, 50, 51, 52, 53}; // cells pushed before the sequence: room of 4 .. 0 pushes

template <typename T, size_t N> T Pick(std::mt19937& rng, const T (&table)[N]) {
    return table[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// One program: main sets up locals, registers and the stack, then runs the form's
// sequence and stops with HALT 7 (fall through), 8 (a jump taken) or 9 (inside a
// called function); a sequence ending in RETN returns from main.
std::vector<uint8_t> Program(const AmxFusedForm& form, std::mt19937& rng, cell* at) {
    AmxAssembler a;
    a.stackHeap = 256;
    std::vector<cell> data;
    for (int i = 0; i < 16; ++i)
        data.push_back(i % 3 == 0 ? 4 * i : Pick(rng, kValues));
    a.Data(data);
    a.Label("main").Op(OP_PROC);
    for (int i = 0; i < 4; ++i) // locals at -4 .. -16: values, data addresses, indexes
        a.Op(OP_PUSH_C, {rng() % 2 ? Pick(rng, kValues) : cell(4 * (rng() % 18))});
    if (rng() % 4 == 0) a.Op(OP_PUSH_C, {cell(4 * (rng() % 18))}); // an address to pop
    const int fill = Pick(rng, kFills);
    a.Op(OP_CONST_PRI, {Pick(rng, kValues)});
    if (fill) a.Op(OP_PUSH_R, {fill});
    a.Op(OP_CONST_PRI, {rng() % 2 ? Pick(rng, kValues) : cell(rng() % 20)});
    a.Op(OP_CONST_ALT, {rng() % 2 ? Pick(rng, kValues) : cell(4 * (rng() % 18))});
    a.Op(OP_NOP); // keeps the set-up out of the sequence's fused forms
    *at = cell(a.code.size());
    cell compare = 0;
    cell operands[AmxFusedForm::kMaxParts] = {}; // of the parts emitted so far
    size_t partStart = a.code.size();
    for (int k = 0; k < form.length; ++k) {
        if (k > 0 && a.code.size() > partStart + 1) operands[k - 1] = a.code[partStart + 1];
        partStart = a.code.size();
        const AmxFusedPart& part = form.parts[k];
        const Opcode op = Opcode(part.op);
        switch (part.rule) {
        case AmxFusedPart::Operand:
            a.Op(op, {part.value});
            continue;
        case AmxFusedPart::Divisor:
            a.Op(op, {Pick(rng, kDivisors)});
            continue;
        case AmxFusedPart::SameCell:
            a.Op(op, {operands[part.value]});
            continue;
        case AmxFusedPart::Native:
            a.Op(op, {a.Native(part.native)});
            continue;
        case AmxFusedPart::ToProc:
            a.Jump(op, "proc");
            continue;
        case AmxFusedPart::ToReturn:
            a.Jump(op, "return");
            continue;
        case AmxFusedPart::ToCompare:
            a.Jump(op, "compare");
            compare = part.value;
            continue;
        case AmxFusedPart::DataCells: // after BOUNDS limit: an array inside the data
        case AmxFusedPart::DataBytes: {
            const cell limit = a.code.back();
            const cell room = part.rule == AmxFusedPart::DataCells ? 64 - 4 * (limit + 1) : 64 - limit - 4;
            a.Op(op, {cell(rng() % (room + 1))});
            continue;
        }
        case AmxFusedPart::Any:
            break;
        }
        switch (kOperandCount[op]) {
        case 0:
            a.Op(op);
            continue;
        default:
            break;
        }
        switch (op) {
        case OP_LOAD_S_PRI:
        case OP_LOAD_S_ALT:
        case OP_STOR_S_PRI:
        case OP_INC_S:
        case OP_PUSH_S:
            a.Op(op, {Pick(rng, kFrameOffsets)});
            break;
        case OP_BOUNDS:
            a.Op(op,
                 {k + 1 < form.length && form.parts[k + 1].rule != AmxFusedPart::Any ? Pick(rng, kDataLimits)
                                                                                     : Pick(rng, kLimits)});
            break;
        case OP_STACK:
            a.Op(op, {Pick(rng, kStackSteps)});
            break;
        case OP_SYSREQ:
            a.Op(op, {a.Native(rng() % 3 ? "twice" : rng() % 2 ? "fail" : "floatadd")});
            break;
        case OP_CALL: // onto a PROC the form with ToProc applies instead
            a.Jump(op, "noproc");
            break;
        case OP_JUMP:
        case OP_JZER:
        case OP_JNZ:
        case OP_JEQ:
        case OP_JNEQ:
        case OP_JSLESS:
        case OP_JSLEQ:
        case OP_JSGRTR:
        case OP_JSGEQ:
            a.Jump(op, "target");
            break;
        case OP_PUSH_C:
            a.Op(op, {k + 1 < form.length && form.parts[k + 1].op == OP_SYSREQ ? Pick(rng, kByteCounts)
                                                                               : Pick(rng, kValues)});
            break;
        default:
            a.Op(op, {rng() % 2 ? Pick(rng, kValues) : cell(4 * (rng() % 18))});
            break;
        }
    }
    a.Op(OP_HALT, {7});
    a.Label("target").Op(OP_HALT, {8});
    a.Label("proc").Op(OP_PROC).Op(OP_HALT, {9});
    a.Label("noproc").Op(OP_NOP).Op(OP_HALT, {10});
    a.Label("return").Op(OP_RETN);
    if (compare) { // a float comparison operator
        a.Label("compare").Op(OP_PROC).Op(OP_PUSH_S, {16}).Op(OP_PUSH_S, {12}).Op(OP_PUSH_C, {8});
        a.Op(OP_SYSREQ, {a.Native("floatcmp")})
            .Op(OP_STACK, {12})
            .Op(OP_ZERO_ALT)
            .Op(Opcode(compare))
            .Op(OP_RETN);
    }
    return a.Build();
}

TEST(MachineFusion, EveryFusedFormBehavesAsItsSequence) {
    int count = 0;
    const AmxFusedForm* forms = AmxMachine::FusedForms(&count);
    ASSERT_GT(count, 0);
    std::mt19937 rng(20240611);
    for (int f = 0; f < count; ++f) {
        const AmxFusedForm& form = forms[f];
        SCOPED_TRACE(form.name);
        int failures = 0;
        for (int c = 0; c < 150 && failures < 3; ++c) {
            cell at = 0;
            const std::vector<uint8_t> file = Program(form, rng, &at);
            for (int32_t slice : {0, 1, form.length - 1, form.length, 100000}) {
                std::string installed;
                const auto fused = RunSlices(file, true, slice, at, &installed);
                const auto plain = RunSlices(file, false, slice, at, nullptr);
                ASSERT_EQ(installed, form.name) << "the form is not what runs at its sequence";
                if (fused != plain) {
                    ++failures;
                    ADD_FAILURE() << "case " << c << ", slice " << slice << ": " << fused.size()
                                  << " stops fused, " << plain.size() << " plain; last fused " << fused.back()
                                  << "; last plain " << plain.back();
                }
            }
        }
    }
}

} // namespace

// Element accesses skip their memory check only for arrays that lie wholly in the
// data section: one cell further and the plain instructions run.
TEST(MachineFusion, DataArrayFormsStopAtTheEndOfTheData) {
    for (cell base : {cell(0), cell(4), cell(8)}) {
        AmxAssembler a;
        a.Data(std::vector<cell>(4, 0)); // 16 bytes of data: cells 0 .. 3
        a.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {1});
        const cell at = cell(a.code.size());
        a.Op(OP_LOAD_S_PRI, {-4}).Op(OP_BOUNDS, {2}).Op(OP_CONST_ALT, {base}).Op(OP_LIDX).Op(OP_RETN);
        const std::vector<uint8_t> file = a.Build();
        std::vector<uint8_t> block = file;
        block.resize(AmxMachine::MemoryNeeded(file.data(), file.size()));
        AmxMachine m;
        ASSERT_EQ(m.Init(block.data(), block.size()), 0);
        EXPECT_STREQ(m.InstructionAt(at), base + 12 <= 16 ? "INDEX_S_LOAD" : "LOAD_S_PRI") << base;
    }
}

// The machine runs the float natives inline in single precision; for every pair of
// operands, ordinary, subnormal, infinite or not a number, the results must be the
// natives' bits.
TEST(MachineFusion, InlineFloatArithmeticEqualsTheNatives) {
    auto native = [](const char* name) {
        for (const AmxNativeInfo* n = floatNatives; n->name; ++n)
            if (std::strcmp(n->name, name) == 0) return n->func;
        return AmxNative(nullptr);
    };
    const struct {
        const char* name;
        cell (*single)(cell, cell);
    } binary[] = {{"floatmul", SingleMul},
                  {"floatdiv", SingleDiv},
                  {"floatadd", SingleAdd},
                  {"floatsub", SingleSub},
                  {"floatcmp", SingleCmp}};
    std::vector<cell> values = {0,          INT32_MIN,        0x3F800000, cell(0xBF800000),
                                1,          cell(0x807FFFFF), 0x00800000, 0x7F7FFFFF,
                                0x7F800000, cell(0xFF800000), 0x7FC00000, cell(0xFFC00001),
                                0x3EAAAAAB, 0x4B000001,       0x33800000};
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i)
        values.push_back(cell(rng()));
    AmxMachine m;
    for (const auto& op : binary) {
        const AmxNative f = native(op.name);
        ASSERT_NE(f, nullptr) << op.name;
        for (size_t i = 0; i < values.size(); ++i)
            for (size_t j = i % 7; j < values.size(); j += 97) {
                const cell params[] = {8, values[i], values[j]};
                ASSERT_EQ(op.single(values[i], values[j]), f(&m, params))
                    << op.name << " " << values[i] << " " << values[j];
            }
    }
    for (cell v : values) {
        const cell params[] = {4, v};
        ASSERT_EQ(SingleSqrt(v), native("sqrt")(&m, params)) << v;
        ASSERT_EQ(SingleFromInt(v), native("float")(&m, params)) << v;
    }
}
