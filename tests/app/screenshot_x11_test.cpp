// screenshot_x11_test.cpp — the real program end to end on a private X server, as a
// player without a sound card starts it: F12 at the splash writes a PNG into the
// pictures folder that user-dirs.dirs names, pixel for pixel the window's picture and
// without the notice line that the window then shows; standard error holds no more
// than the line that the demo runs silent. The splash stands still for its first ten
// seconds of frame time, so F12 goes in as its window shows, and the window is
// compared while it still shows the notice, which lasts four seconds from the picture.
// Needs Xvfb, xdotool and the built program and archive in BW_RUN_DIR.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"
#include "support/ScopedEnv.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace std::chrono_literals;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";
constexpr int kNoticeBand = 24; // the notice's line at the top: one line of 16 plus the margin

bool Dark(const unsigned char* p) {
    return p[0] + p[1] + p[2] < 24;
}

// Bright pixels in the top band of the left half, where the notice goes.
template <class Picture> int NoticePixels(const Picture& picture) {
    int n = 0;
    for (int y = 0; y < kNoticeBand; ++y)
        for (int x = 0; x < picture.width / 2; ++x) {
            const unsigned char* p = picture.At(x, y);
            n += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return n;
}
} // namespace

TEST(ProgramEndToEnd, F12SavesTheWindowsPictureAndTheStartWithoutSoundIsQuiet) {
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(runDir) / "brakewater"))
        << "build the program first";

    TempDir dir;
    const std::string home = dir.Path("home"), pictures = home + "/Pictures";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(dir.Path("config"));
    WriteFile(dir.Path("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    WriteFile(dir.Path("empty-alsa.conf"), "");
    ScopedEnv homeVariable("HOME", home.c_str());
    ScopedEnv config("XDG_CONFIG_HOME", dir.Path("config").c_str());
    // No sound card, as the program sees it: OpenAL Soft may only use ALSA, which knows no device.
    ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    ScopedEnv alsa("ALSA_CONFIG_PATH", dir.Path("empty-alsa.conf").c_str());
    ScopedEnv level("ALSOFT_LOGLEVEL", nullptr);

    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    ProgramRun run(runDir);
    ASSERT_GT(run.pid, 0);
    const std::string dialog = run.AwaitWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run.Errors();
    TypeKeys(dialog, "Return");
    const std::string window = run.AwaitWindow(kTitle);
    ASSERT_FALSE(window.empty()) << "no program window\n" << run.Errors();

    TypeKeys(window, "F12");
    // The file is complete once it reads as a whole PNG.
    PngFile saved;
    std::string name;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
                name = entry.path().filename().string();
                saved = ReadPngFile(entry.path().string());
            }
            return saved.width > 0;
        },
        60s))
        << "no picture in " << pictures << "\n"
        << run.Errors();
    EXPECT_EQ(name.rfind("brakewater-", 0), 0u) << name;
    EXPECT_FALSE(Dark(saved.At(saved.width / 2, saved.height / 2))) << "no splash picture";
    EXPECT_EQ(NoticePixels(saved), 0) << "the notice is in the picture";

    // The window tells where the picture went; apart from that line it shows what the
    // picture holds.
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = TakeScreenshot(window);
            return shot.Valid() && NoticePixels(shot) > 100;
        },
        60s))
        << "no notice line";
    ASSERT_EQ(saved.width, shot.width);
    ASSERT_EQ(saved.height, shot.height);
    ASSERT_EQ(saved.channels, 3);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (y < kNoticeBand) continue; // the notice line
            const unsigned char *a = shot.At(x, y), *b = saved.At(x, y);
            if (std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2) {
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "the first at " << firstX << ", " << firstY
                            << "; see screenshot-x11-window.png";
    TakeScreenshot(window, "screenshot-x11-window.png");

    TypeKeys(window, "Escape");
    EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
    // Without the quieting, ALSA and OpenAL Soft complain here; now one line says the
    // demo runs silent, and nothing else has more than a line to say.
    const std::string errors = run.Errors();
    EXPECT_NE(errors.find("Brakewater: no sound device could be opened, the demo runs silent "
                          "(BRAKEWATER_SOUND_DEBUG=1 says why).\n"),
              std::string::npos)
        << errors;
    EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}
