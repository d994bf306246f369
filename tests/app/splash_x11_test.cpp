// splash_x11_test.cpp — the program end to end on a private X server: the display
// dialog is accepted, the window opens at the splash with its picture centred and the
// menu drawn, key 2 leaves for the fly-through, and the console (F3) compiles and runs
// a script with its output in the panel. The splash gives way to the intro after ten
// seconds of frame time, so its picture is taken from its first frames and key 2 is
// held from then until the fly-through shows. Screenshots are saved beside the test
// program (splash-x11.png, console-x11.png). Needs the built program and archive in
// BW_RUN_DIR, Xvfb and xdotool.
#include "data/DRZipFile.h"
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
using namespace std::chrono_literals;
constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";

bool Dark(const unsigned char* p) {
    return p[0] + p[1] + p[2] < 24;
}

// Pixels in the rectangle (top-left x, y, size w × h) whose red and green are above `level`.
int BrightPixels(const Screenshot& shot, int x, int y, int w, int h, int level) {
    int n = 0;
    for (int j = y; j < y + h && j < shot.height; ++j)
        for (int i = x; i < x + w && i < shot.width; ++i)
            if (j >= 0 && i >= 0) {
                const unsigned char* p = shot.At(i, j);
                n += p[0] > level && p[1] > level;
            }
    return n;
}
// Yellow pixels (red and green bright, blue dark) in the rectangle.
int YellowPixels(const Screenshot& shot, int x, int y, int w, int h) {
    int n = 0;
    for (int j = std::max(y, 0); j < y + h && j < shot.height; ++j)
        for (int i = std::max(x, 0); i < x + w && i < shot.width; ++i) {
            const unsigned char* p = shot.At(i, j);
            n += p[0] > 200 && p[1] > 200 && p[2] < 100;
        }
    return n;
}

// The fly-through: a blue sky across the top (blue above red by a tenth on average)
// and its hint line, "[F1]  Show/Hide Help" in yellow, 48 pixels above the bottom.
bool FlyThroughShown(const Screenshot& shot) {
    if (!shot.Valid()) return false;
    long bluer = 0, count = 0;
    for (int y = shot.height / 32; y < shot.height / 8; ++y)
        for (int x = shot.width / 4; x < shot.width * 3 / 4; ++x, ++count)
            bluer += shot.At(x, y)[2] - shot.At(x, y)[0];
    return bluer > count * 25 && YellowPixels(shot, 8, shot.height - 72, 220, 32) > 50;
}

void SavePng(const std::string& path, const Screenshot& shot) {
    WriteFile(path, EncodePng(PngPicture(shot.width, shot.height, 2, 8, shot.rgb)));
}
} // namespace

TEST(ProgramEndToEnd, SplashPictureCentredWithMenuKey2SwitchesAndConsoleRunsAScript) {
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(runDir) / "brakewater"))
        << "build the program first";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(runDir) / "Brakewater!.dat"))
        << "build the archive";

    ProgramRun run(runDir);
    ASSERT_GT(run.pid, 0);
    const std::string dialog = run.AwaitWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run.Errors();
    TypeKeys(dialog, "Return");
    const std::string window = run.AwaitWindow(kTitle);
    ASSERT_FALSE(window.empty()) << "no program window\n" << run.Errors();

    // The splash's first frame on the screen, and at once key 2, held until the
    // fly-through shows: its day sky at the top, where the splash is black and the
    // intro is dark for its first minute, and the fly-through's yellow hint line at
    // the bottom, which neither of the others shows.
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = TakeScreenshot(window);
            return shot.Valid() && !Dark(shot.At(shot.width / 2, shot.height / 2));
        },
        60s))
        << "no picture in the middle";
    HoldKey(window, "2");
    const bool flying = WaitUntil([&] { return FlyThroughShown(TakeScreenshot(window)); }, 120s);
    ReleaseKey("2");
    SavePng("splash-x11.png", shot);
    const int w = shot.width, h = shot.height;
    // Pixel for pixel: the archive's picture, its first row at the bottom, centred.
    DRZipFile archive((std::string(runDir) + "/Brakewater!.dat").c_str());
    std::unique_ptr<DRImage> picture(archive.LoadImage("loading.jpg"));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->BytesPerPixel(), 3);
    const int iw = picture->width, ih = picture->height;
    ASSERT_LE(iw, w);
    ASSERT_LE(ih, h);
    const int x0 = w / 2 - iw / 2, y0 = h / 2 - ih / 2; // top-left in the screenshot
    int differing = 0;
    for (int r = 0; r < ih; ++r)
        for (int c = 0; c < iw; ++c) {
            const unsigned char* want = picture->pixels + (size_t(r) * size_t(iw) + size_t(c)) * 3;
            const unsigned char* got = shot.At(x0 + c, y0 + ih - 1 - r);
            differing += std::abs(want[0] - got[0]) > 2 || std::abs(want[1] - got[1]) > 2 ||
                         std::abs(want[2] - got[2]) > 2;
        }
    EXPECT_LT(differing, iw * ih / 100) << iw << " × " << ih << " at " << x0 << ", " << y0;
    // The menu: two lines of white text from 40 pixels above the bottom edge.
    EXPECT_GT(BrightPixels(shot, 8, h - 72, 220, 32, 200), 80);

    EXPECT_TRUE(flying) << "key 2 did not start the fly-through\n" << run.Errors();

    // The console: compile and run the example script; its output lands in the panel.
    TypeKeys(window, "F3");
    TypeText(window, "c hello");
    TypeKeys(window, "Return");
    TypeText(window, "r hello");
    TypeKeys(window, "Return");
    // The panel at its right edge, where no text reaches: it adds (0, 0, 0.2) to what
    // lies behind it times one minus itself, which is at most 0.25 whatever the scene
    // shows. And text in its lines.
    auto panelShown = [](const Screenshot& shot) {
        if (!shot.Valid()) return false;
        const unsigned char* panel = shot.At(shot.width - 12, shot.height / 2);
        return panel[0] <= 66 && panel[1] <= 66 && panel[2] >= 49 && panel[2] <= 118 &&
               BrightPixels(shot, shot.width - 620, shot.height - 504, 600, 480, 200) > 200;
    };
    Screenshot console;
    EXPECT_TRUE(WaitUntil([&] { return panelShown(console = TakeScreenshot(window)); }, 60s))
        << "no console panel";
    TakeScreenshot(window, "console-x11.png");

    TypeKeys(window, "Escape");
    EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
}
