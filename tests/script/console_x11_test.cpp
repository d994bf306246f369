// console_x11_test.cpp — the console end to end in the real program on a private Xvfb
// server: F3 opens the panel, "c hello" compiles the example script, "r hello" runs it,
// and its greeting shows in the panel below the command, followed by a new prompt.
// Keys go in through xdotool; the panel's newest lines are read character cell by
// character cell from screenshots taken from the X server (the last one is kept as
// console_x11_test.png). Needs Xvfb, xdotool and the built program.
#include "support/ProgramDriver.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";

// The overlay font's cells: 16 pixels high, 10 wide; the panel's lines start 620
// pixels left of the window's right edge, the newest one 16 pixels above its bottom.
constexpr int kLineHeight = 16, kAdvance = 10, kLineLeft = 620, kNewestLineBottom = 16;

// Which character cells of a console line (0 the newest, 1 the one above, ...) hold
// ink: '#' or ' ' for each, blanks at the end left out. The panel darkens whatever the
// scene shows behind it to at most a quarter in red and green, so only its white
// lettering is brighter, whichever scene runs behind.
std::string Cells(const Screenshot& shot, int line) {
    std::string cells;
    if (!shot.Valid()) return cells;
    const int bottom = shot.height - kNewestLineBottom - line * kLineHeight;
    for (int cell = 0; cell < 60; ++cell) {
        bool ink = false;
        for (int y = bottom - kLineHeight; y < bottom; ++y)
            for (int x = 0; x < kAdvance; ++x) {
                const unsigned char* p = shot.At(shot.width - kLineLeft + cell * kAdvance + x, y);
                ink = ink || (p[0] > 200 && p[1] > 200);
            }
        cells += ink ? '#' : ' ';
    }
    return cells.substr(0, cells.find_last_not_of(' ') + 1);
}

// The cells a text fills.
std::string Ink(const std::string& text) {
    std::string cells;
    for (char c : text)
        cells += c == ' ' ? ' ' : '#';
    return cells;
}

TEST(ConsoleProgram, CompileAndRunShowInThePanel) {
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    if (!fs::exists(fs::path(runDir) / "brakewater")) GTEST_SKIP() << "build the program first";
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";

    ProgramRun run(runDir);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(fs::exists(run.folder / "hello.sma"));
    const std::string dialog = run.AwaitWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run.Errors();
    TypeKeys(dialog, "Return");
    const std::string window = run.AwaitWindow(kTitle);
    ASSERT_FALSE(window.empty()) << "no program window\n" << run.Errors();

    TypeKeys(window, "F3");
    TypeText(window, "c hello");
    TypeKeys(window, "Return");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(run.folder / "hello.amx"); }, 60s)) << "nothing compiled";

    // The command, the script's greeting under it, and a new prompt with the cursor.
    TypeText(window, "r hello");
    TypeKeys(window, "Return");
    const std::string saved = (fs::current_path() / "console_x11_test.png").string();
    Screenshot shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = TakeScreenshot(window);
            return Cells(shot, 0) == Ink("> _") && Cells(shot, 1) == Ink("Hello, world!") &&
                   Cells(shot, 2) == Ink("> r hello");
        },
        60s))
        << "newest lines, cell by cell:\n[" << Cells(shot, 2) << "]\n[" << Cells(shot, 1) << "]\n["
        << Cells(shot, 0) << "]\nsee " << saved;
    TakeScreenshot(window, saved);
    TypeKeys(window, "Escape");
    EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
}

} // namespace
