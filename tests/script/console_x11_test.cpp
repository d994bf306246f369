// console_x11_test.cpp — the console end to end in the real program on a private Xvfb
// server: F3 opens the panel, "c hello" compiles the example script, "r hello" runs it,
// and its greeting shows in the panel. Keys go in through xdotool; the panel's newest
// lines are compared in screenshots taken with ImageMagick (the last one is kept as
// console_x11_test.png). Needs Xvfb, xdotool, ImageMagick and the built program.
#include "support/ProgramDriver.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDialogTitle = "Select Display Settings";

// Pixels that differ between two screenshots inside `crop` (WxH+X+Y).
long Differing(const std::string& a, const std::string& b, const std::string& crop) {
    const std::string count = CommandOutput("compare -metric AE \\( " + a + " -crop " + crop + " \\) \\( " +
                                            b + " -crop " + crop + " \\) null: 2>&1");
    return count.empty() ? -1 : std::atol(count.c_str());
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
    ASSERT_TRUE(WaitUntil(
        [&] { return !run.Window(kDialogTitle).empty() || !run.WindowOtherThan(kDialogTitle).empty(); },
        60s));
    if (const std::string dialog = run.Window(kDialogTitle); !dialog.empty()) TypeKeys(dialog, "Return");
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = run.WindowOtherThan(kDialogTitle)).empty(); }, 60s));
    std::this_thread::sleep_for(2s);

    TypeKeys(window, "F3");
    std::this_thread::sleep_for(1s);
    TypeText(window, "c hello");
    TypeKeys(window, "Return");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(run.folder / "hello.amx"); }, 30s)) << "nothing compiled";
    std::this_thread::sleep_for(1s);
    const std::string before = (run.folder / "before.png").string();
    const Screenshot shot = TakeScreenshot(window, before);
    ASSERT_TRUE(shot.Valid());
    // The panel's newest lines: the right half of the window, its bottom 72 pixels.
    const std::string crop = std::to_string(shot.width / 2) + "x72+" + std::to_string(shot.width / 2) + "+" +
                             std::to_string(shot.height - 80);

    TypeText(window, "r hello");
    TypeKeys(window, "Return");
    std::this_thread::sleep_for(3s);
    const std::string after = (fs::current_path() / "console_x11_test.png").string();
    TakeScreenshot(window, after);
    EXPECT_GT(Differing(before, after, crop), 100) << "the panel did not change; see " << after;
    TypeKeys(window, "Escape");
}

} // namespace
