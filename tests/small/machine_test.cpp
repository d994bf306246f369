// machine_test.cpp — the abstract machine on hand-assembled files: instruction
// semantics, run-time checks with their codes, the instruction budget, sleep and
// continue, and the verification that refuses corrupt files.
#include "small/AmxMachine.h"

#include "AmxAssembler.h"

#include <gtest/gtest.h>

using namespace amx;

namespace {

// A loaded machine on its own block of the declared size.
struct Loaded {
    // The machine works directly on this memory, so the block must outlive it; declared first, it
    // is destroyed last.
    std::vector<uint8_t> block;
    AmxMachine machine;
    // Keeps the return code of Init, 0 for a loaded file, so that tests of corrupt files can
    // examine a refusal.
    int init = -1;

    // A corrupt header can declare less memory than the file occupies, so the block takes the
    // larger of the two sizes and the copy cannot overrun it. Init is still told the declared
    // size.
    explicit Loaded(const std::vector<uint8_t>& file) {
        size_t need = AmxMachine::MemoryNeeded(file.data(), file.size());
        block.assign(std::max(need, file.size()), 0);
        std::copy(file.begin(), file.end(), block.begin());
        init = machine.Init(block.data(), need);
    }
    // The budget is a global that Execute counts down, so it is set before each run, and what is
    // left can be read from it afterwards. The entry is main, a continue, or the index of a public
    // function.
    int Run(cell* result, int32_t budget = 1000000, int entry = kEntryMain) {
        instructionBudget = budget;
        return machine.Execute(result, entry);
    }
};

// Wraps `body` as main: PROC, body, RETN.
std::vector<uint8_t> Main(const std::function<void(AmxAssembler&)>& body, AmxAssembler a = {}) {
    // The assembler is taken by value: a caller can hand in one that already holds data, and its
    // own copy stays as it was. Whatever the body leaves in PRI becomes the result of main.
    a.Label("main").Op(OP_PROC);
    body(a);
    a.Op(OP_RETN);
    return a.Build();
}

// Uses EXPECT throughout because the fatal ASSERT macros need a function that returns void. If the
// run stops with an error before storing a result, 0 is returned.
cell Result(const std::vector<uint8_t>& file, int expectRc = ERR_NONE) {
    Loaded l(file);
    EXPECT_EQ(l.init, 0);
    cell result = 0;
    EXPECT_EQ(l.Run(&result), expectRc);
    return result;
}

TEST(Machine, ArithmeticFollowsTheLanguage) {
    // The _ALT forms swap the operands, so SUB_ALT with 5 and 3 gives 3 - 5 = -2. Shift counts are
    // taken modulo 32: 1 shifted by 33 is 2. SHR fills with zeros, turning -16 (0xFFFFFFF0)
    // shifted by 28 into 15, whereas SSHR keeps the sign.
    struct Case {
        cell pri, alt;
        Opcode op;
        cell expected;
    } cases[] = {
        {-7, 2, OP_SDIV, -4},
        {7, -2, OP_SDIV, -4},
        {-7, -2, OP_SDIV, 3},
        {INT32_MIN, -1, OP_SDIV, INT32_MIN},
        {2, -7, OP_SDIV_ALT, -4},
        {5, 3, OP_SUB_ALT, -2},
        {INT32_MAX, 1, OP_ADD, INT32_MIN},
        {-16, 2, OP_SSHR, -4},
        {-16, 28, OP_SHR, 15},
        {1, 33, OP_SHL, 2},
        {65536, 65536, OP_SMUL, 0},
        {3, 3, OP_SLEQ, 1},
        {-1, 0, OP_SLESS, 1},
        {5, 5, OP_NEQ, 0},
    };
    for (const Case& c : cases) {
        auto file =
            Main([&](AmxAssembler& a) { a.Op(OP_CONST_PRI, {c.pri}).Op(OP_CONST_ALT, {c.alt}).Op(c.op); });
        EXPECT_EQ(Result(file), c.expected) << kOpcodeName[c.op] << " " << c.pri << ", " << c.alt;
    }
    // The remainder of a floored division lands in ALT.
    auto rem = Main(
        [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {-7}).Op(OP_CONST_ALT, {2}).Op(OP_SDIV).Op(OP_MOVE_PRI); });
    // -7 - 2 * -4 = 1: with a floored quotient the remainder takes the sign of the divisor.
    // MOVE_PRI brings it from ALT to PRI, where RETN returns it.
    EXPECT_EQ(Result(rem), 1);
    // Division and remainder by a constant, as the compiler writes them (fused on load).
    auto byConstant = [](bool remainder) {
        return Main([=](AmxAssembler& a) {
            // The dividend moves to ALT so that PRI is free for the constant; SDIV_ALT then
            // divides ALT by PRI, -7 by 2.
            a.Op(OP_CONST_PRI, {-7}).Op(OP_MOVE_ALT).Op(OP_CONST_PRI, {2}).Op(OP_SDIV_ALT);
            if (remainder) a.Op(OP_MOVE_PRI);
        });
    };
    EXPECT_EQ(Result(byConstant(false)), -4);
    EXPECT_EQ(Result(byConstant(true)), 1);
}

TEST(Machine, CallsLocalsArraysAndSwitch) {
    // fib(n) recursive through CALL/PROC/RETN with an argument and a local array.
    AmxAssembler a;
    // From the frame upwards lie the saved frame (0), the return address (4), the argument byte
    // count (8) and the first argument (12), so n is read at 12.
    a.Label("fib").Op(OP_PROC).Op(OP_LOAD_S_PRI, {12}).Op(OP_CONST_ALT, {2});
    // For n below 2 the jump is not taken and n itself, still in PRI, is returned: fib(0) = 0 and
    // fib(1) = 1.
    a.Jump(OP_JSGEQ, "recurse").Op(OP_RETN);
    // Arguments are pushed first, then their size in bytes, then comes the call. RETN removes
    // both, so no STACK instruction follows.
    a.Label("recurse").Op(OP_ADD_C, {-1}).Op(OP_PUSH_PRI).Op(OP_PUSH_C, {4}).Jump(OP_CALL, "fib");
    // fib(n-1) is saved on the stack because the second call overwrites the registers; n is read
    // again from the frame for the same reason.
    a.Op(OP_PUSH_PRI).Op(OP_LOAD_S_PRI, {12}).Op(OP_ADD_C, {-2}).Op(OP_PUSH_PRI).Op(OP_PUSH_C, {4});
    a.Jump(OP_CALL, "fib").Op(OP_POP_ALT).Op(OP_ADD).Op(OP_RETN);
    a.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {20}).Op(OP_PUSH_C, {4}).Jump(OP_CALL, "fib");
    // arr[3] on the stack, filled with 7, arr[2] += 1 through IDXADDR/INC_I, then switch on it.
    a.Op(OP_MOVE_ALT).Op(OP_STOR_PRI, {0}).Op(OP_CONST_PRI, {7}).Op(OP_PUSH_R, {3});
    // PUSH_R put the array at frame offsets -12 to -4, with arr[0] lowest. BOUNDS 2 admits indexes
    // 0 to 2, and IDXADDR turns index 2 into the address -12 + 2 * 4 = -4, whose cell INC_I raises
    // from 7 to 8. ALT keeps the base for the LIDX below.
    a.Op(OP_ADDR_ALT, {-12}).Op(OP_CONST_PRI, {2}).Op(OP_BOUNDS, {2}).Op(OP_IDXADDR).Op(OP_INC_I);
    // Loads arr[2], now 8, so the switch goes to "eight" and returns the stored fib(20). A wrong
    // element would still be 7, match no case and return -1.
    a.Op(OP_CONST_PRI, {2}).Op(OP_LIDX).Jump(OP_SWITCH, "table");
    a.Label("eight").Op(OP_LOAD_PRI, {0}).Op(OP_RETN);
    a.Label("other").Op(OP_CONST_PRI, {-1}).Op(OP_RETN);
    a.Label("table").CaseTable("other", {{1, "other"}, {8, "eight"}});
    a.Data({0});
    EXPECT_EQ(Result(a.Build()), 6765);
}

// Each body passes the load-time verification and fails during execution, so these checks belong
// to Execute. "wrapping address" reads 4 bytes at -2: the end wraps round to 2, so a test of the
// end alone would accept it.
TEST(Machine, RunTimeChecksStopWithTheirCodes) {
    struct Case {
        const char* what;
        std::function<void(AmxAssembler&)> body;
        int rc;
    } cases[] = {
        {"divide", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {1}).Op(OP_ZERO_ALT).Op(OP_SDIV); }, ERR_DIVIDE},
        {"bounds", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {5}).Op(OP_BOUNDS, {4}); }, ERR_BOUNDS},
        {"negative index", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {-1}).Op(OP_BOUNDS, {4}); }, ERR_BOUNDS},
        {"load past data", [](AmxAssembler& a) { a.Op(OP_LOAD_PRI, {4}); }, ERR_MEMACCESS},
        {"gap between heap and stack", [](AmxAssembler& a) { a.Op(OP_CONST_ALT, {500}).Op(OP_STOR_I); },
         ERR_MEMACCESS},
        {"beyond the stack top", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {1028}).Op(OP_LOAD_I); },
         ERR_MEMACCESS},
        {"negative address", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {-4}).Op(OP_LOAD_I); }, ERR_MEMACCESS},
        {"wrapping address", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {-2}).Op(OP_LODB_I, {4}); },
         ERR_MEMACCESS},
        {"movs out of range", [](AmxAssembler& a) { a.Op(OP_ZERO_PRI).Op(OP_ZERO_ALT).Op(OP_MOVS, {400}); },
         ERR_MEMACCESS},
        {"stack overflow", [](AmxAssembler& a) { a.Op(OP_PUSH_R, {300}); }, ERR_STACKERR},
        {"heap into stack", [](AmxAssembler& a) { a.Op(OP_HEAP, {1020}); }, ERR_STACKERR},
        {"heap underflow", [](AmxAssembler& a) { a.Op(OP_HEAP, {-4}); }, ERR_HEAPLOW},
        {"stack underflow", [](AmxAssembler& a) { a.Op(OP_STACK, {16}); }, ERR_STACKLOW},
        {"assert", [](AmxAssembler& a) { a.Op(OP_HALT, {ERR_ASSERT}); }, ERR_ASSERT},
        {"forged frame",
         [](AmxAssembler& a) {
             // The jump skips f, which the body places inside main; "end" lands on the RETN that
             // Main appends.
             a.Op(OP_PUSH_C, {0}).Jump(OP_CALL, "f").Jump(OP_JUMP, "end");
             // f overwrites its saved frame at offset 0 with an address 2 bytes above its own
             // frame. That is not a multiple of 4, so it must be refused as a frame.
             a.Label("f").Op(OP_PROC).Op(OP_ADDR_PRI, {2}).Op(OP_STOR_S_PRI, {0}).Op(OP_RETN).Label("end");
         },
         ERR_MEMACCESS},
        {"forged return address", [](AmxAssembler& a) { a.Op(OP_CONST_PRI, {2}).Op(OP_STOR_S_PRI, {4}); },
         ERR_INVINSTR},
        {"case table executed", [](AmxAssembler& a) { a.Jump(OP_JUMP, "t").Label("t").CaseTable("t", {}); },
         ERR_INVINSTR},
    };
    for (const auto& c : cases) {
        AmxAssembler a;
        a.Data({42});
        cell result = 0;
        Loaded l(Main(c.body, a));
        ASSERT_EQ(l.init, 0) << c.what;
        EXPECT_EQ(l.Run(&result), c.rc) << c.what;
        // A run stopped by an error leaves nothing to resume, so a continue is refused.
        EXPECT_EQ(l.Run(&result, 100, kEntryContinue), ERR_INVSTATE) << c.what;
    }
    // Running off the end of the code.
    AmxAssembler off;
    // Built without Main, which would append a RETN: after CONST_PRI execution meets the end of
    // the code.
    off.Label("main").Op(OP_PROC).Op(OP_CONST_PRI, {1});
    Loaded o(off.Build());
    cell r;
    EXPECT_EQ(o.Run(&r), ERR_INVINSTR);
    // Endless recursion runs into the heap.
    AmxAssembler a;
    // Each level takes three cells: the byte count, the return address and the saved frame. The
    // stack is used up long before the budget of 1000000, so the result is a stack error and not a
    // suspension.
    a.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {0}).Jump(OP_CALL, "main");
    Loaded l(a.Build());
    cell result;
    EXPECT_EQ(l.Run(&result), ERR_STACKERR);
}

TEST(Machine, BudgetOfNRunsNPlusOneInstructions) {
    // PROC, then 50 INC_PRI: PRI counts the instructions after the first.
    auto file = Main([](AmxAssembler& a) {
        // 50 increments are more than the largest budget here can run, so no run reaches RETN.
        for (int i = 0; i < 50; ++i)
            a.Op(OP_INC_PRI);
    });
    for (int32_t budget : {0, 1, 7, 30}) {
        Loaded l(file);
        cell result = 0;
        EXPECT_EQ(l.Run(&result, budget), ERR_SLEEP);
        // With budget 7, eight instructions run: PROC and seven increments, leaving 7 in PRI.
        EXPECT_EQ(l.machine.pri, budget) << budget;
        // The budget is below zero at a suspension and has to be set again before continuing.
        EXPECT_LT(instructionBudget, 0);
        instructionBudget = 0; // one more instruction
        EXPECT_EQ(l.machine.Execute(&result, kEntryContinue), ERR_SLEEP);
        EXPECT_EQ(l.machine.pri, budget + 1);
    }
}

TEST(Machine, FusedPairsSuspendExactlyAndGiveTheSameResult) {
    // A loop full of fusable pairs: sum of i for i < 300 through pushes and pops.
    AmxAssembler a;
    a.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {0}).Op(OP_PUSH_C, {0}); // i at -4, sum at -8
    a.Label("loop").Op(OP_LOAD_S_PRI, {-4}).Op(OP_CONST_ALT, {300}).Jump(OP_JSGEQ, "done");
    // Adds i to the sum by a detour: i is pushed, PRI is loaded once more, and POP_PRI brings the
    // pushed value back before ADD. The extra moves offer pairs to fuse and leave the sum
    // unchanged.
    a.Op(OP_LOAD_S_PRI, {-4}).Op(OP_PUSH_PRI).Op(OP_LOAD_S_ALT, {-8}).Op(OP_LOAD_S_PRI, {-4});
    a.Op(OP_POP_PRI).Op(OP_ADD).Op(OP_STOR_S_PRI, {-8}).Op(OP_CONST_PRI, {1}).Op(OP_PUSH_PRI).Op(OP_POP_ALT);
    a.Op(OP_LOAD_S_PRI, {-4}).Op(OP_LOAD_S_ALT, {-4}).Op(OP_INC_S, {-4}).Jump(OP_JUMP, "loop");
    a.Label("done").Op(OP_LOAD_S_PRI, {-8}).Op(OP_RETN);
    auto file = a.Build();

    Loaded whole(file);
    cell expected = 0;
    ASSERT_EQ(whole.Run(&expected), 0);
    EXPECT_EQ(expected, 299 * 300 / 2);
    // Each instruction lowers the budget by one, so the difference is the count for the whole run.
    int32_t total = 1000000 - instructionBudget;

    // Every slice size gives the same result and the same instruction count.
    for (int32_t slice : {0, 1, 2, 3, 5, 160}) {
        Loaded l(file);
        cell result = 0;
        int rc = l.Run(&result, slice);
        // The loop is far longer than the largest slice, so the first run always suspends, after
        // slice + 1 instructions.
        int64_t executed = slice + 1;
        while (rc == ERR_SLEEP) {
            instructionBudget = slice;
            rc = l.machine.Execute(&result, kEntryContinue);
            // The final slice ends early, and its count is what was given minus what is left: with
            // slice 5 and 2 left, 3 instructions ran.
            executed += rc == ERR_SLEEP ? slice + 1 : slice - instructionBudget;
        }
        EXPECT_EQ(rc, 0) << slice;
        EXPECT_EQ(result, expected) << slice;
        // Equal totals mean that a fused pair counts as its separate instructions, even where a
        // slice ends inside it.
        EXPECT_EQ(executed, total) << slice;
    }
}

TEST(Machine, SleepSuspendsAndContinueResumes) {
    auto file = Main([](AmxAssembler& a) { a.Op(OP_CONST_PRI, {5}).Op(OP_SLEEP).Op(OP_ADD_C, {1}); });
    Loaded l(file);
    cell result = 0;
    EXPECT_EQ(l.Run(&result), ERR_SLEEP);
    // PRI still holds 5 after the suspension, and the continue goes on behind SLEEP with the
    // addition, giving 6.
    EXPECT_EQ(l.Run(&result, 100, kEntryContinue), 0);
    EXPECT_EQ(result, 6);
    // The file has no public functions, so entry index 3 does not exist.
    EXPECT_EQ(l.Run(&result, 100, 3), ERR_INDEX);
}

// params[0] is the size of the arguments in bytes and params[1] the first argument; a count other
// than 4 shows up as -1.
cell Twice(AmxMachine*, const cell* params) {
    return params[0] == 4 ? params[1] * 2 : -1;
}
cell Fail(AmxMachine* amx, const cell*) {
    return amx->RaiseError(ERR_NATIVE);
}

TEST(Machine, NativesResolveByNameAndRaiseErrors) {
    static const AmxNativeInfo table[] = {{"twice", Twice}, {"fail", Fail}, {nullptr, nullptr}};
    AmxAssembler a;
    a.Label("main").Op(OP_PROC).CallNative("twice", {21}).Op(OP_RETN);
    a.Label("bad").Op(OP_PROC).CallNative("fail", {}).Op(OP_RETN);
    a.publics = {{"bad", "bad"}};
    Loaded l(a.Build());
    cell result = 0;
    // A file with unresolved natives loads, but Execute refuses to start it. The same machine runs
    // once the table is registered.
    EXPECT_EQ(l.Run(&result), ERR_NOTFOUND); // nothing registered yet
    EXPECT_EQ(l.machine.Register(table, -1), 0);
    EXPECT_EQ(l.Run(&result), 0);
    EXPECT_EQ(result, 42);
    // Entry 0 is the first public function, "bad", whose native raises the error that Execute then
    // returns.
    EXPECT_EQ(l.Run(&result, 100, 0), ERR_NATIVE);

    AmxAssembler b;
    b.Label("main").Op(OP_PROC).CallNative("unknown", {}).Op(OP_RETN);
    Loaded u(b.Build());
    EXPECT_EQ(u.machine.Register(table, -1), ERR_NOTFOUND);

    // A lying byte count that reaches beyond the stack is refused before the call.
    AmxAssembler c;
    c.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {4000}).Op(OP_SYSREQ, {c.Native("twice")}).Op(OP_RETN);
    Loaded p(c.Build());
    p.machine.Register(table, -1);
    EXPECT_EQ(p.Run(&result), ERR_PARAMS);
}

TEST(Machine, VerificationRefusesCorruptFiles) {
    // The smallest program the pokes need. Counted in cells, its code is PROC at 0, JUMP at 1, the
    // jump operand at 2 and RETN at 3, so the target 2 lies inside an instruction and byte codeOff
    // + 8 is that operand.
    auto base = [] {
        AmxAssembler a;
        a.Label("main").Op(OP_PROC).Jump(OP_JUMP, "end").Label("end").Op(OP_RETN);
        a.Native("twice");
        a.publics = {{"main", "main"}};
        return a;
    };
    auto good = base().Build();
    // The unchanged file must load, or the refusals below would prove nothing.
    ASSERT_EQ(Loaded(good).init, 0);
    // Returns a copy of the good file with v written at byte offset "at", low byte first, and
    // repeated "times" times.
    auto poke = [&](size_t at, uint32_t v, int times = 1) {
        auto f = good;
        for (int k = 0; k < 4 * times; ++k)
            f[at + k] = uint8_t(v >> (8 * (k % 4)));
        return f;
    };
    // Reads the low 16 bits of two header offsets, which is enough for a file this small.
    const uint32_t codeOff = good[16] | good[17] << 8, namesOff = good[52] | good[53] << 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"magic", poke(0, 0x584D4153 + 1)},
        {"version", poke(4, 2)},
        {"file size", poke(12, uint32_t(good.size() + 4))},
        {"small stack", poke(32, 128)},
        {"huge memory", poke(32, 0x7FFFFF00)},
        {"opcode", poke(codeOff, OP_COUNT)},
        {"negative opcode", poke(codeOff, 0xFFFFFFFF)},
        {"jump into an operand", poke(codeOff + 8, 2)},
        {"jump outside", poke(codeOff + 8, 1000)},
        {"main in an operand", poke(60, 2)},
        {"public outside", poke(64, 99)},
        {"unterminated name", poke(namesOff, 0x41414141, 3)},
        {"sections overlap", poke(44, 40)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 70)},
        {"empty", {}},
    };
    for (const auto& c : cases)
        EXPECT_NE(Loaded(c.file).init, 0) << c.what;

    struct CodeCase {
        const char* what;
        std::function<void(AmxAssembler&)> body;
    } code[] = {
        {"operand past the end", [](AmxAssembler& a) { a.code.push_back(OP_CONST_PRI); }},
        {"native index", [](AmxAssembler& a) { a.Op(OP_SYSREQ, {1}); }},
        {"byte count", [](AmxAssembler& a) { a.Op(OP_LODB_I, {3}); }},
        {"unaligned stack", [](AmxAssembler& a) { a.Op(OP_STACK, {2}); }},
        {"switch not to a table", [](AmxAssembler& a) { a.Jump(OP_SWITCH, "main"); }},
        {"case table past the end",
         [](AmxAssembler& a) {
             // Announces five case records, but the code ends before the first of them.
             a.Op(OP_CASETBL, {5, 0});
         }},
    };
    // The body is added behind the RETN of a valid main and would never run, so a refusal shows
    // that verification also covers unreachable code. With one native declared, index 1 is the
    // first invalid one.
    for (const auto& c : code) {
        AmxAssembler a;
        a.Native("twice");
        a.Label("main").Op(OP_PROC).Op(OP_RETN);
        c.body(a);
        EXPECT_NE(Loaded(a.Build()).init, 0) << c.what;
    }
}

TEST(Machine, NativeAddressOperationsStayInsideTheScript) {
    AmxAssembler a;
    a.Label("main").Op(OP_PROC).Op(OP_RETN);
    cell text = a.PackedString("hello world");
    cell plain = a.String("abc");
    Loaded l(a.Build());
    ASSERT_EQ(l.init, 0);
    AmxMachine& m = l.machine;
    cell* p = nullptr;
    int length = 0;
    char buffer[8];
    ASSERT_EQ(m.GetAddress(text, &p), 0);
    EXPECT_EQ(m.StringLength(p, &length), 0);
    EXPECT_EQ(length, 11);
    // The buffer holds 8 bytes, so the 11 characters are cut to 7 plus the terminator.
    EXPECT_EQ(m.GetString(buffer, p, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "hello w");
    ASSERT_EQ(m.GetAddress(plain, &p), 0);
    EXPECT_EQ(m.GetString(buffer, p, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "abc");
    // In turn: a negative address, one that is not a multiple of 4, the first address behind the
    // data while the heap is empty, and others outside the data.
    for (cell bad : {-4, 2, cell(m.dataSize), 600, 1024, 4096})
        EXPECT_NE(m.GetAddress(bad, &p), 0) << bad;
}

} // namespace
