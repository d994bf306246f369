// console_test.cpp — the console's text ring and cursor, its commands, and scripts
// run a slice per Step, with compiled files written by the test assembler into a
// scratch working directory.
#include "script/GLConsole.h"

#include "small/AmxAssembler.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace amx;
namespace fs = std::filesystem;

namespace {

// Every test runs in its own empty working directory.
class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("console_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    static void Write(const std::string& name, const std::vector<uint8_t>& file) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    }
    static void Type(GLConsole& c, const std::string& text) {
        for (char ch : text)
            c.KeyChar(ch);
    }
    // The written lines from the top, trailing empty ones dropped.
    static std::vector<std::string> Lines(const GLConsole& c) {
        std::vector<std::string> out;
        for (int i = 0; i < GLConsole::kLines; ++i)
            out.push_back(c.GetLine(i));
        while (!out.empty() && out.front().empty())
            out.erase(out.begin());
        return out;
    }
    // A script that prints `text` and returns.
    static std::vector<uint8_t> Printer(const std::string& text) {
        AmxAssembler a;
        cell s = a.String(text);
        a.Label("main").Op(OP_PROC).CallNative("print", {s}).Op(OP_RETN);
        return a.Build();
    }
    fs::path old, dir;
};

TEST_F(Console, BannerAndPrompt) {
    GLConsole c;
    auto lines = Lines(c);
    ASSERT_EQ(lines.size(), 6u);
    for (int i : {0, 1}) {
        EXPECT_EQ(lines[i].size(), 51u);
        EXPECT_EQ(lines[i].front(), '*');
        EXPECT_EQ(lines[i].back(), '*');
    }
    EXPECT_NE(lines[0].find("Ferrolith"), std::string::npos);
    EXPECT_NE(lines[1].find("Small"), std::string::npos);
    EXPECT_NE(lines[1].find("ITB CompuPhase"), std::string::npos);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Write 'h' for help.");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "> _");
    EXPECT_STREQ(c.GetLine(29), "> _");
    EXPECT_EQ(c.GetLine(30), nullptr);
    EXPECT_EQ(c.GetLine(-1), nullptr);
}

TEST_F(Console, TypingWrapsAndBackspaceStaysOnTheLine) {
    GLConsole c;
    Type(c, "\b\b\b"); // erases the prompt, then nothing at column 0
    EXPECT_STREQ(c.GetLine(29), "_");
    Type(c, std::string(60, 'a') + "b");
    EXPECT_EQ(std::string(c.GetLine(28)), std::string(60, 'a'));
    EXPECT_STREQ(c.GetLine(29), "b_");
    Type(c, "\b\b");
    EXPECT_STREQ(c.GetLine(29), "_");
    EXPECT_EQ(std::string(c.GetLine(28)), std::string(60, 'a'));
    c.PutChar('\t');
    EXPECT_STREQ(c.GetLine(29), " _");

    // Printf longer than its buffer is written whole.
    c.Printf("%s", std::string(130, 'z').c_str());
    EXPECT_EQ(std::string(c.GetLine(27)), " " + std::string(59, 'z'));
    EXPECT_EQ(std::string(c.GetLine(29)), std::string(11, 'z') + "_");
}

TEST_F(Console, Commands) {
    struct Case {
        std::string typed;
        std::vector<std::string> shown; // the lines after the command, the prompt last
    } cases[] = {
        {"h",
         {"List of valid commands:", "h             : shows this list.",
          "c \"file name\" : compiles a file (\".sma\" default).",
          "r \"file name\" : executes a file (\".amx\" default).", "> _"}},
        {"help", {"List of valid commands:"}},
        {"H", {"List of valid commands:"}},
        {"hx", {"List of valid commands:"}},
        {"c", {"Missing file name. Usage: c \"file name\"", "> _"}},
        {"  r  ", {"Missing file name. Usage: r \"file name\"", "> _"}},
        {"", {"> _"}},
        {"x", {"Unknown command.", "> _"}},
        {"r nothing", {"Error loading script file.", "> _"}},
        {"r " + std::string(28, 'n'), {"File name too long.", "> _"}},
    };
    for (const Case& k : cases) {
        GLConsole c;
        Type(c, k.typed + "\r");
        auto lines = Lines(c);
        ASSERT_GE(lines.size(), 6u + 1);
        EXPECT_EQ(lines[5], "> " + k.typed) << k.typed;
        for (size_t i = 0; i < k.shown.size(); ++i)
            EXPECT_EQ(lines[6 + i], k.shown[i]) << k.typed;
        if (k.shown.back() == "> _") {
            EXPECT_EQ(lines.size(), 6 + k.shown.size()) << k.typed;
        }
    }
    // With the prompt erased, the first two typed characters are taken for it.
    GLConsole c;
    Type(c, "\b\bxxh\r");
    EXPECT_EQ(Lines(c)[6], "List of valid commands:");
}

TEST_F(Console, RunNamesGetTheirExtension) {
    Write("test.amx", Printer("test.amx"));
    Write("test.old", Printer("test.old"));
    Write("demo.amx", Printer("demo.amx"));
    // Scripts print into the process-wide console; the echo shows which file ran.
    static std::string echoed;
    consoleEcho = [](const char* text) { echoed += text; };
    for (auto [typed, shown] :
         {std::pair{"r test", "test.amx"}, {"r test.old", "test.old"}, {"r Demo.AMX", "demo.amx"}}) {
        echoed.clear();
        GLConsole c;
        Type(c, std::string(typed) + "\r");
        EXPECT_TRUE(c.interpreter.running) << typed;
        EXPECT_STREQ(c.GetLine(29), "_") << typed; // no prompt while the script runs
        for (int frame = 0; frame < 10 && c.interpreter.running; ++frame)
            c.Step(0.016f);
        EXPECT_FALSE(c.interpreter.running);
        EXPECT_EQ(echoed, shown);
        EXPECT_EQ(Lines(c).back(), "> _") << typed;
    }
    consoleEcho = nullptr;
}

TEST_F(Console, SlicesFollowTheFrameTimeAndGiveTheOutputOfOneRun) {
    // printint(i) for i = 0 .. 199 with a blank between, then stop.
    AmxAssembler a;
    cell blank = a.String(" ");
    a.Label("main").Op(OP_PROC).Op(OP_PUSH_C, {0});
    a.Label("loop").Op(OP_LOAD_S_PRI, {-4}).Op(OP_CONST_ALT, {200}).Jump(OP_JSGEQ, "done");
    a.Op(OP_PUSH_S, {-4}).Op(OP_PUSH_C, {4}).Op(OP_SYSREQ, {a.Native("printint")}).Op(OP_STACK, {8});
    a.CallNative("print", {blank}).Op(OP_INC_S, {-4}).Jump(OP_JUMP, "loop");
    a.Label("done").Op(OP_RETN);
    Write("count.amx", a.Build());

    static std::string echoed;
    echoed.clear();
    consoleEcho = [](const char* text) { echoed += text; };
    GLConsole c;
    Type(c, "r count\r");
    ASSERT_TRUE(c.interpreter.running);
    int steps = 0;
    while (c.interpreter.running && steps < 1000) {
        c.Step(0.016f);
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(instructionBudget, 160 - 161); // 160 given, 161 run
        }
    }
    consoleEcho = nullptr;
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += std::to_string(i) + " ";
    EXPECT_EQ(echoed, expected);
    EXPECT_GT(steps, 10);
    EXPECT_EQ(Lines(c).back(), "> _");
}

TEST_F(Console, CompileThenRun) {
    // The compiler looks for its include files beside the program.
    const char* source = std::getenv("BW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::path include = fs::read_symlink("/proc/self/exe").parent_path() / "include";
    fs::copy(fs::path(source) / "small/include", include,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream("hello.sma") << "main()\n{\n    print(\"Hello^n\")\n}\n";

    static std::string echoed;
    echoed.clear();
    consoleEcho = [](const char* text) { echoed += text; };
    GLConsole c;
    Type(c, "c hello\r");
    EXPECT_TRUE(fs::exists("hello.amx")) << echoed;
    EXPECT_EQ(Lines(c).back(), "> _");
    echoed.clear();
    Type(c, "r hello\r");
    while (c.interpreter.running)
        c.Step(0.016f);
    EXPECT_EQ(echoed, "Hello\n");

    Type(c, "c missing\r"); // the compiler's own message, then the prompt
    consoleEcho = nullptr;
    auto lines = Lines(c);
    EXPECT_NE(lines[lines.size() - 3].find("missing"), std::string::npos) << lines[lines.size() - 3];
    EXPECT_EQ(lines.back(), "> _");
    EXPECT_FALSE(fs::exists("missing.amx"));
}

TEST_F(Console, SuspendResumeAndFailingScripts) {
    GLConsole idle;
    auto before = Lines(idle);
    idle.Suspend();
    idle.Resume();
    EXPECT_EQ(Lines(idle), before); // F5 with nothing running
    EXPECT_FALSE(idle.suspended);

    AmxAssembler forever;
    forever.Label("main").Op(OP_PROC).Label("spin").Jump(OP_JUMP, "spin");
    Write("spin.amx", forever.Build());
    GLConsole c;
    Type(c, "r spin\r");
    EXPECT_STREQ(c.GetLine(29), "_"); // a silent script: no prompt while it runs
    c.Step(0.016f);
    c.Suspend();
    EXPECT_TRUE(c.suspended);
    EXPECT_STREQ(c.GetLine(29), "> _");
    Type(c, "h\r"); // commands work while the script waits
    EXPECT_EQ(Lines(c).back(), "> _");
    c.Resume();
    EXPECT_FALSE(c.suspended);
    EXPECT_STREQ(c.GetLine(29), "_");
    EXPECT_TRUE(c.interpreter.running);

    // A file that cannot be read leaves the waiting script; the prompt comes back.
    c.Suspend();
    Type(c, "r nothing\r");
    EXPECT_EQ(Lines(c).back(), "> _");
    EXPECT_TRUE(c.interpreter.running);
    EXPECT_TRUE(c.suspended);
    c.Resume();

    // Another "r" replaces the waiting script; errors end a script like a return.
    AmxAssembler divide;
    divide.Label("main").Op(OP_PROC).Op(OP_CONST_PRI, {1}).Op(OP_ZERO_ALT).Op(OP_SDIV).Op(OP_RETN);
    Write("divide.amx", divide.Build());
    c.Suspend();
    Type(c, "r divide\r");
    EXPECT_FALSE(c.suspended);
    for (int frame = 0; frame < 3; ++frame)
        c.Step(0.016f);
    EXPECT_FALSE(c.interpreter.running);
    EXPECT_EQ(Lines(c).back(), "> _");
}

} // namespace
