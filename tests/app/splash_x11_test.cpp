// splash_x11_test.cpp — the program end to end on a private X server: the display
// dialog is accepted, the window opens at the splash with its picture centred and the
// menu drawn, key 2 leaves for the fly-through, and the console (F3) compiles and runs
// a script with its output in the panel. Screenshots are saved beside the test
// program (splash-x11.png, console-x11.png). Needs the built program and archive in
// BW_RUN_DIR, Xvfb, xdotool and ImageMagick.
#include "data/DRZipFile.h"
#include "support/ProgramDriver.h"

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

// Pixels in the rectangle (top-left x, y, size w × h) whose channels are all above `level`.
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

    // The picture in the middle of the window.
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = TakeScreenshot(window, "splash-x11.png");
            return shot.Valid() && !Dark(shot.At(shot.width / 2, shot.height / 2));
        },
        60s))
        << "no picture in the middle";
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

    // Key 2: the fly-through, whose sky and sea fill the black the splash leaves
    // above its picture.
    TypeKeys(window, "2");
    EXPECT_TRUE(WaitUntil(
        [&] {
            const Screenshot now = TakeScreenshot(window);
            return now.Valid() && now.width == w && !Dark(now.At(w / 2, y0 / 2));
        },
        60s))
        << "the scene did not switch";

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
