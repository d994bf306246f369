// program_x11_test.cpp — the real program end to end, on a private Xvfb server: its
// window opens and shows drawn frames, F11 rebuilds window and context, Esc ends it
// with exit code 0. The settings dialog is accepted with Enter. Keys go in through
// xdotool; frames are checked by reading the window back from the X server. Needs
// Xvfb, xdotool and the built program.
#include "support/ProgramDriver.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace std::chrono_literals;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";

// The mean brightness of the window's content, 0 (black) to 1. A window that was never
// drawn into stays black.
double Brightness(const std::string& window) {
    const Screenshot shot = TakeScreenshot(window);
    double sum = 0;
    for (unsigned char channel : shot.rgb)
        sum += channel;
    return shot.Valid() ? sum / (255.0 * double(shot.rgb.size())) : 0.0;
}

bool Drawn(const std::string& window) {
    return Brightness(window) > 0.01;
}
} // namespace

TEST(Program, RunsFramesSwitchesOnF11AndQuitsOnEsc) {
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(runDir) / "brakewater"))
        << "build the program first";

    ProgramRun run(runDir);
    ASSERT_GT(run.pid, 0);

    // Accept the display settings the dialog offers.
    const std::string dialog = run.AwaitWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run.Errors();
    TypeKeys(dialog, "Return");

    std::string first;
    ASSERT_TRUE(WaitUntil([&] { return !(first = run.Window(kTitle)).empty() || run.Wait(0s) >= 0; }, 120s))
        << "no program window\n"
        << run.Errors();
    ASSERT_FALSE(first.empty()) << "the program ended\n" << run.Errors();
    EXPECT_EQ(BoxWindow("ERROR"), "") << run.Errors();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(first); }, 60s)) << Brightness(first);

    // The main loop acts on F11 while it is held, so hold it until the window is rebuilt.
    HoldKey(first, "F11");
    std::string second;
    const bool rebuilt = WaitUntil(
        [&] {
            second = run.Window(kTitle);
            return !second.empty() && second != first;
        },
        120s);
    ReleaseKey("F11");
    ASSERT_TRUE(rebuilt) << "the window was not rebuilt\n" << run.Errors();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(second); }, 60s)) << Brightness(second);

    TypeKeys(second, "Escape");
    EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
}
