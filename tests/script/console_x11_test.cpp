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

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";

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
    const std::string dialog = run.AwaitWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run.Errors();
    TypeKeys(dialog, "Return");
    const std::string window = run.AwaitWindow(kTitle);
    ASSERT_FALSE(window.empty()) << "no program window\n" << run.Errors();

    TypeKeys(window, "F3");
    TypeText(window, "c hello");
    TypeKeys(window, "Return");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(run.folder / "hello.amx"); }, 60s)) << "nothing compiled";
    // The compiler's report is in the panel once two pictures in a row agree.
    const std::string before = (run.folder / "before.png").string();
    const std::string latest = (run.folder / "latest.png").string();
    Screenshot shot = TakeScreenshot(window, before);
    ASSERT_TRUE(shot.Valid());
    // The panel's newest lines: the right half of the window, its bottom 72 pixels.
    const std::string crop = std::to_string(shot.width / 2) + "x72+" + std::to_string(shot.width / 2) + "+" +
                             std::to_string(shot.height - 80);
    ASSERT_TRUE(WaitUntil(
        [&] {
            TakeScreenshot(window, latest);
            const bool settled = Differing(before, latest, crop) == 0;
            fs::copy_file(latest, before, fs::copy_options::overwrite_existing);
            return settled;
        },
        60s));

    TypeText(window, "r hello");
    TypeKeys(window, "Return");
    const std::string after = (fs::current_path() / "console_x11_test.png").string();
    EXPECT_TRUE(WaitUntil(
        [&] {
            TakeScreenshot(window, after);
            return Differing(before, after, crop) > 100;
        },
        60s))
        << "the panel did not change; see " << after;
    TypeKeys(window, "Escape");
    EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
}

} // namespace
