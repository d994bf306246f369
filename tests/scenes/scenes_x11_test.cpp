// scenes_x11_test.cpp — both scenes in the real program on a private Xvfb server: the
// fly-through entered with key 2, flown with the arrow keys and the mouse, left for
// the intro with key 1; F11 rebuilds the window at the splash, which leads into the
// intro again once ten seconds have passed since the splash first showed; the intro
// entered with key 1, its story crawling, F1's help, Esc. The splash ends by itself
// after those ten seconds of frame time, so what a test needs of it (key 2 held until
// the fly-through shows, the splash's picture) happens in its first frames. Frames
// are read from the X server (the last pictures are kept in the test folder for a
// look). Needs Xvfb, xdotool and the built program.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";

// A part of a picture given in fractions of its size.
struct Part {
    double x, y, w, h;
};

// Calls `visit(pixel)` for every pixel of the part.
template <class Visit> long Each(const Screenshot& shot, const Part& part, Visit visit) {
    const int x0 = int(part.x * shot.width), y0 = int(part.y * shot.height);
    const int x1 = x0 + int(part.w * shot.width), y1 = y0 + int(part.h * shot.height);
    long count = 0;
    for (int y = y0; y < y1 && y < shot.height; ++y)
        for (int x = x0; x < x1 && x < shot.width; ++x, ++count)
            visit(shot.At(x, y));
    return count;
}

// The mean of one colour channel (0 red, 1 green, 2 blue) over a part, 0 to 1.
double Mean(const Screenshot& shot, int channel, const Part& part) {
    double sum = 0;
    const long n = Each(shot, part, [&](const unsigned char* p) { sum += p[channel]; });
    return n ? sum / (255.0 * double(n)) : -1.0;
}

// The share of a part's pixels that are nearly white (every channel above 75 %).
double WhiteShare(const Screenshot& shot, const Part& part) {
    long white = 0;
    const long n =
        Each(shot, part, [&](const unsigned char* p) { white += p[0] > 191 && p[1] > 191 && p[2] > 191; });
    return n ? double(white) / double(n) : -1.0;
}

// The share of a picture's pixels that are clearly yellow: red and green high, blue low.
double YellowShare(const Screenshot& shot) {
    long yellow = 0;
    const long n = Each(shot, {0, 0, 1, 1},
                        [&](const unsigned char* p) { yellow += p[0] > 128 && p[1] > 128 && p[2] < 89; });
    return n ? double(yellow) / double(n) : -1.0;
}

// Pixels that differ clearly (by more than a tenth of the colour range) between two pictures.
long Differing(const Screenshot& a, const Screenshot& b) {
    if (!a.Valid() || a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        const double dr = a.rgb[i] - b.rgb[i], dg = a.rgb[i + 1] - b.rgb[i + 1],
                     db = a.rgb[i + 2] - b.rgb[i + 2];
        n += std::sqrt((dr * dr + dg * dg + db * db) / 3.0) > 25.5;
    }
    return n;
}

class SceneProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* dir = std::getenv("BW_RUN_DIR");
        ASSERT_NE(dir, nullptr);
        if (!fs::exists(fs::path(dir) / "brakewater")) GTEST_SKIP() << "build the program first";
        ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
        run = std::make_unique<ProgramRun>(dir);
        ASSERT_GT(run->pid, 0);
        const std::string dialog = run->AwaitWindow(kDialogTitle);
        ASSERT_FALSE(dialog.empty()) << "no dialog\n" << run->Errors();
        TypeKeys(dialog, "Return");
        window = run->AwaitWindow(kTitle);
        ASSERT_FALSE(window.empty()) << "no program window\n" << run->Errors();
    }
    // The window's picture now, kept in the test folder under `name` when one is given.
    Screenshot Shot(const std::string& name = "") {
        return TakeScreenshot(window, name.empty() ? "" : (fs::current_path() / name).string());
    }
    // The top of the window is a day sky: blue over red.
    static bool DaySky(const Screenshot& shot) {
        const Part top{0.25, 0.03, 0.5, 0.15};
        return shot.Valid() && Mean(shot, 2, top) > Mean(shot, 0, top) + 0.1;
    }
    // The splash's menu: two lines of white text from 40 pixels above the bottom edge.
    static bool MenuShown(const Screenshot& shot) {
        const Part menu{8.0 / shot.width, (shot.height - 72.0) / shot.height, 220.0 / shot.width,
                        32.0 / shot.height};
        return shot.Valid() && WhiteShare(shot, menu) * 220 * 32 > 80;
    }
    // The intro's story in view: yellow letters under a dark sky, and no menu.
    static bool StoryShown(const Screenshot& shot) {
        return shot.Valid() && !DaySky(shot) && !MenuShown(shot) && YellowShare(shot) > 0.002;
    }

    XServer server;
    std::unique_ptr<ProgramRun> run;
    std::string window;
};

TEST_F(SceneProgram, FlyThroughFlownThenIntroAndAfterF11TheSplashLeadsIntoTheIntro) {
    // Key 2 from the splash's first frames until the fly-through's day sky shows.
    HoldKey(window, "2");
    const bool flying = WaitUntil([&] { return DaySky(Shot()); }, 120s);
    ReleaseKey("2");
    ASSERT_TRUE(flying) << "no sky of the fly-through\n" << run->Errors();

    // Speed up and steer: the view keeps changing.
    const Screenshot before = Shot("scenes_x11_flight_before.png");
    const long enough = long(before.width) * before.height / 20;
    HoldKey(window, "Up");
    CommandOutput("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 12 -4; sleep 0.1; done");
    bool moving = WaitUntil([&] { return Differing(before, Shot()) > enough; }, 60s);
    ReleaseKey("Up");
    Shot("scenes_x11_flight.png");
    EXPECT_TRUE(moving) << "the flight does not move the view\n" << run->Errors();

    // Key 1 replays the intro, which starts in the dark over the stars.
    TypeKeys(window, "1");
    EXPECT_TRUE(WaitUntil([&] { return StoryShown(Shot()); }, 120s)) << "the intro did not start\n"
                                                                     << run->Errors();

    // F11 rebuilds the window at the splash. Its ten seconds count from when the splash
    // first showed, so once they are over it goes straight on to the intro: the story
    // again, not the fly-through.
    const std::string old = window;
    HoldKey(window, "F11");
    const bool rebuilt = WaitUntil(
        [&] {
            window = run->Window(kTitle);
            return !window.empty() && window != old;
        },
        120s);
    ReleaseKey("F11");
    ASSERT_TRUE(rebuilt) << run->Errors();
    EXPECT_TRUE(WaitUntil([&] { return StoryShown(Shot()); }, 120s)) << "no intro after the splash\n"
                                                                     << run->Errors();
    Shot("scenes_x11_intro_again.png");

    TypeKeys(window, "Escape");
    EXPECT_EQ(run->Wait(120s), 0) << run->Errors();
    EXPECT_EQ(BoxWindow("ERROR"), "");
}

TEST_F(SceneProgram, IntroCrawlsWithHelpOnF1AndEndsOnEsc) {
    // The splash's first frame with its picture in the middle of the window. Key 1 and
    // the splash's own time limit both lead to the intro.
    Screenshot splash;
    ASSERT_TRUE(WaitUntil(
        [&] {
            splash = Shot();
            return Mean(splash, 0, {0.3, 0.3, 0.4, 0.4}) > 0.05;
        },
        120s))
        << run->Errors();
    TypeKeys(window, "1");
    // The intro replaces it: the dark star field with the story in yellow letters.
    const long changed = long(splash.width) * splash.height / 10;
    Screenshot crawl;
    ASSERT_TRUE(WaitUntil(
        [&] {
            crawl = Shot();
            return Differing(splash, crawl) > changed && StoryShown(crawl);
        },
        120s))
        << "no story in view\n"
        << run->Errors();
    EXPECT_TRUE(WaitUntil([&] { return Differing(crawl, Shot()) > 500; }, 60s)) << "the story does not move";
    Shot("scenes_x11_crawl.png");

    // F1 shows the key list at the left: white and yellow lettering over the dark sky.
    const Part left{0, 0.3, 0.45, 0.65};
    const double white = WhiteShare(Shot(), left);
    TypeKeys(window, "F1");
    EXPECT_TRUE(WaitUntil([&] { return WhiteShare(Shot(), left) > white + 0.01; }, 60s)) << "no help lines";
    Shot("scenes_x11_help.png");

    TypeKeys(window, "Escape");
    EXPECT_EQ(run->Wait(120s), 0) << run->Errors();
}

} // namespace
