// natives_test.cpp — the core and float native tables called from hand-assembled
// scripts: results, the errors they raise, and what print writes to the console.
#include "data/DRData.h"
#include "script/CoreNatives.h"
#include "script/GLConsole.h"
#include "script/SLInterpreter.h"

#include "small/AmxAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace amx;

namespace {

std::string output;
void Capture(const char* text) {
    output += text;
}

cell Bits(float f) {
    cell c;
    std::memcpy(&c, &f, 4);
    return c;
}
float Float(cell c) {
    float f;
    std::memcpy(&f, &c, 4);
    return f;
}

bool LoadInto(SLInterpreter& script, const std::vector<uint8_t>& file) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(file.size()));
    std::memcpy(bytes, file.data(), file.size());
    DRData data(int(file.size()), bytes, true);
    return script.Load(&data);
}

struct Outcome {
    int rc = -1;
    cell result = 0;
    std::string printed;
};

// Runs `main` of the assembled script with both tables and captures what it prints.
Outcome RunScript(AmxAssembler& a) {
    SLInterpreter script;
    Outcome r;
    if (!LoadInto(script, a.Build())) return r;
    output.clear();
    consoleEcho = Capture;
    instructionBudget = 1000000;
    r.rc = script.Execute(kEntryMain);
    consoleEcho = nullptr;
    r.result = script.result;
    r.printed = output;
    return r;
}

Outcome Call(const std::string& name, std::vector<cell> args) {
    AmxAssembler a;
    a.Label("main").Op(OP_PROC).CallNative(name, args).Op(OP_RETN);
    return RunScript(a);
}

TEST(Natives, FloatRoundingAndFractions) {
    struct Case {
        float value;
        cell method, expected;
    } cases[] = {{2.5f, 0, 3},    {-2.5f, 0, -2}, {-1.5f, 1, -2},        {1.25f, 2, 2},
                 {-1.25f, 2, -2}, {3.0f, 2, 3},   {1e20f, 0, INT32_MAX}, {NAN, 1, 0}};
    for (const Case& c : cases) {
        Outcome r = Call("floatround", {Bits(c.value), c.method});
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.result, c.expected) << c.value << " method " << c.method;
    }
    EXPECT_EQ(Float(Call("floatfract", {Bits(-1.25f)}).result), 0.75f);
    EXPECT_EQ(Float(Call("frac", {Bits(-1.25f)}).result), -0.25f);
}

TEST(Natives, FloatArithmeticAndComparison) {
    struct Case {
        const char* name;
        std::vector<float> args;
        float expected;
    } cases[] = {{"floatmul", {1.5f, 4}, 6},
                 {"floatdiv", {1, 4}, 0.25f},
                 {"floatadd", {0.5f, 2}, 2.5f},
                 {"floatsub", {0.5f, 2}, -1.5f},
                 {"sqrt", {2}, float(std::sqrt(2.0))},
                 {"pow", {2, 10}, 1024},
                 {"mod", {-7, 2}, -1},
                 {"abs", {-3}, 3},
                 {"cos", {0}, 1}};
    for (const Case& c : cases) {
        std::vector<cell> args;
        for (float f : c.args)
            args.push_back(Bits(f));
        EXPECT_EQ(Float(Call(c.name, args).result), c.expected) << c.name;
    }
    EXPECT_EQ(Float(Call("float", {-3}).result), -3.0f);
    for (auto [a, b, expected] :
         {std::tuple{NAN, 1.0f, 0}, {1.0f, NAN, 0}, {2.0f, 1.0f, 1}, {1.0f, 2.0f, -1}, {1.0f, 1.0f, 0}})
        EXPECT_EQ(Call("floatcmp", {Bits(a), Bits(b)}).result, expected) << a << " " << b;

    AmxAssembler s;
    cell text = s.String("3.5e1");
    s.Label("main").Op(OP_PROC).CallNative("floatstr", {text}).Op(OP_RETN);
    EXPECT_EQ(Float(RunScript(s).result), 35.0f);
}

TEST(Natives, RandomMinMaxClamp) {
    scriptRandomSeed = 1;
    EXPECT_EQ(Call("random", {0}).result, 16838); // (1 * 1103515245 + 12345) >> 16
    for (int i = 0; i < 200; ++i) {
        cell any = Call("random", {0}).result, die = Call("random", {6}).result;
        EXPECT_GE(any, 0);
        EXPECT_GE(die, 0);
        EXPECT_LE(die, 5);
    }
    EXPECT_EQ(Call("min", {-3, 2}).result, -3);
    EXPECT_EQ(Call("max", {-3, 2}).result, 2);
    EXPECT_EQ(Call("clamp", {5, 1, 10}).result, 5);
    EXPECT_EQ(Call("clamp", {-5, 1, 10}).result, 1);
    EXPECT_EQ(Call("clamp", {50, 1, 10}).result, 10);
    EXPECT_EQ(Call("clamp", {5, 10, 1}).rc, ERR_NATIVE);
    EXPECT_EQ(Call("clamp", {5}).rc, ERR_PARAMS); // too few arguments
}

TEST(Natives, PrintWritesUnpackedAndPackedStrings) {
    AmxAssembler a;
    cell hundred = a.String(std::string(100, 'x'));
    cell packed = a.PackedString("packed text");
    a.Label("main").Op(OP_PROC).CallNative("print", {hundred}).CallNative("print", {packed});
    a.CallNative("printint", {-42}).CallNative("printflt", {Bits(1.5f)}).Op(OP_RETN);
    Outcome r = RunScript(a);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.printed, std::string(80, 'x') + "packed text-421.500000");
    EXPECT_EQ(r.result, 8); // printflt's character count

    AmxAssembler bad;
    bad.Label("main").Op(OP_PROC).CallNative("print", {1 << 20}).Op(OP_RETN);
    EXPECT_EQ(RunScript(bad).rc, ERR_MEMACCESS);
}

TEST(Natives, StringsPackUnpackAndMeasure) {
    AmxAssembler a;
    cell source = a.String("hello");
    cell packed = a.Data(std::vector<cell>(2, -1));
    cell unpacked = a.Data(std::vector<cell>(6, -1));
    a.Label("main")
        .Op(OP_PROC)
        .CallNative("strpack", {packed, source})
        .CallNative("strunpack", {unpacked, packed});
    a.CallNative("strlen", {packed}).Op(OP_PUSH_PRI).CallNative("strlen", {unpacked}).Op(OP_POP_ALT);
    a.Op(OP_SMUL_C, {100}).Op(OP_ADD).Op(OP_RETN);
    Outcome r = RunScript(a);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, 505);

    // A destination too short at the end of the data raises the native error.
    AmxAssembler s;
    cell text = s.String("much too long");
    cell last = s.Data({0});
    s.Label("main").Op(OP_PROC).CallNative("strpack", {last, text}).Op(OP_RETN);
    EXPECT_EQ(RunScript(s).rc, ERR_NATIVE);
    AmxAssembler u;
    cell packedText = u.PackedString("four");
    cell two = u.Data({0, 0});
    u.Label("main").Op(OP_PROC).CallNative("strunpack", {two, packedText}).Op(OP_RETN);
    EXPECT_EQ(RunScript(u).rc, ERR_NATIVE);
}

TEST(Natives, ArgumentsOfTheCallingFunction) {
    // main: local x = 5; f(&x, 7); return x * 1000 + f's result.
    // f: numargs() * 100 + getarg(0) ; setarg(0, 0, 9); setarg with a gap address fails.
    AmxAssembler a;
    a.Label("f").Op(OP_PROC).CallNative("numargs", {}).Op(OP_SMUL_C, {100}).Op(OP_PUSH_PRI);
    a.CallNative("getarg", {0, 0}).Op(OP_POP_ALT).Op(OP_ADD).Op(OP_PUSH_PRI);
    a.CallNative("setarg", {0, 0, 9}).Op(OP_POP_ALT).Op(OP_ADD);
    a.Op(OP_PUSH_PRI).CallNative("setarg", {0, 100, 1}).Op(OP_POP_ALT).Op(OP_ADD).Op(OP_RETN);
    a.Label("main")
        .Op(OP_PROC)
        .Op(OP_PUSH_C, {5})
        .Op(OP_PUSH_C, {7})
        .Op(OP_PUSH_ADR, {-4})
        .Op(OP_PUSH_C, {8});
    a.Jump(OP_CALL, "f").Op(OP_MOVE_ALT).Op(OP_LOAD_S_PRI, {-4}).Op(OP_SMUL_C, {1000}).Op(OP_ADD).Op(OP_RETN);
    Outcome r = RunScript(a);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, 9000 + 200 + 5 + 1);

    AmxAssembler h;
    h.Label("main").Op(OP_PROC).Op(OP_HEAP, {8}).CallNative("heapspace", {}).Op(OP_RETN);
    h.stackHeap = 1024;
    EXPECT_EQ(RunScript(h).result, 1024 - 8 - 16); // return address, argument bytes, old FRM, 1 argument
}

TEST(Natives, LoadRefusesUnknownNativesAndTruncatedFiles) {
    AmxAssembler a;
    a.Label("main").Op(OP_PROC).CallNative("printf", {}).Op(OP_RETN);
    SLInterpreter script;
    EXPECT_FALSE(LoadInto(script, a.Build()));
    EXPECT_FALSE(script.running);

    AmxAssembler b;
    b.Data({1, 2, 3});
    b.Label("main").Op(OP_PROC).Op(OP_RETN);
    auto file = b.Build();
    EXPECT_TRUE(LoadInto(script, file));
    file.resize(file.size() - 4);
    EXPECT_FALSE(LoadInto(script, file));
}

TEST(Natives, LoadCopiesABlockItDoesNotOwnWhateverItsLength) {
    AmxAssembler a;
    a.Data({5, 6});
    a.Label("main").Op(OP_PROC).Op(OP_CONST_PRI, {42}).Op(OP_RETN);
    const std::vector<uint8_t> file = a.Build();
    // Exactly the file, and the file with far more bytes behind it than its memory holds.
    for (size_t extra : {size_t(0), size_t(20000)}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> bytes = file;
        bytes.resize(file.size() + extra, 0xAB);
        DRData data(int(bytes.size()), bytes.data(), false);
        SLInterpreter script;
        ASSERT_TRUE(script.Load(&data));
        EXPECT_NE(script.program, bytes.data()) << "the caller keeps its block";
        EXPECT_EQ(bytes.size(), file.size() + extra);
        EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.begin()));
        instructionBudget = 1000;
        EXPECT_EQ(script.Execute(kEntryMain), 0);
        EXPECT_EQ(script.result, 42);
    }
}

} // namespace
