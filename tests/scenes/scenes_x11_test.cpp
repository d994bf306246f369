// scenes_x11_test.cpp — both scenes in the real program on a private Xvfb server: the
// fly-through entered with key 2, flown with the arrow keys and the mouse, left for
// the intro with key 1 and entered again through F11 and the splash; the intro entered
// with key 1, its story crawling, F1's help, Esc. Frames are read back with ImageMagick
// (the last pictures are kept in the test folder for a look). Needs Xvfb, xdotool,
// ImageMagick and the built program.
#include "support/ProgramDriver.h"

#include <chrono>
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

// The mean of one colour channel ("r", "g" or "b") over a part of the window.
double Mean(const std::string& window, const std::string& channel, const std::string& crop) {
    const std::string mean = CommandOutput("import -window " + window + " -crop " + crop +
                                           " +repage -format '%[fx:mean." + channel + "]' info: 2>/dev/null");
    return mean.empty() ? -1.0 : std::atof(mean.c_str());
}

// The share of a part of a picture whose pixels are nearly white.
double WhiteShare(const std::string& picture, const std::string& crop) {
    const std::string mean = CommandOutput("convert " + picture + " -crop " + crop +
                                           " +repage -separate -evaluate-sequence min -threshold 75% "
                                           "-format '%[fx:mean]' info: 2>/dev/null");
    return mean.empty() ? -1.0 : std::atof(mean.c_str());
}

// The share of a picture's pixels that are clearly yellow: red and green high, blue low.
double YellowShare(const std::string& picture) {
    // Scaled down first: ImageMagick's pixel expressions are slow on a whole window.
    const std::string mean = CommandOutput("convert " + picture +
                                           " -scale 25% -fx '(r > 0.5 && g > 0.5 && b < 0.35) ? 1 : 0' "
                                           "-format '%[fx:mean]' info: 2>/dev/null");
    return mean.empty() ? -1.0 : std::atof(mean.c_str());
}

// Pixels that differ clearly between two saved pictures.
long Differing(const std::string& a, const std::string& b) {
    const std::string count = CommandOutput("compare -fuzz 10% -metric AE " + a + " " + b + " null: 2>&1");
    return count.empty() ? -1 : std::atol(count.c_str());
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
        const Screenshot shot = TakeScreenshot(window);
        ASSERT_TRUE(shot.Valid());
        width = shot.width;
        height = shot.height;
    }
    // A part of the window given in fractions of its size, as ImageMagick's WxH+X+Y.
    std::string Crop(double x, double y, double w, double h) const {
        return std::to_string(int(w * width)) + "x" + std::to_string(int(h * height)) + "+" +
               std::to_string(int(x * width)) + "+" + std::to_string(int(y * height));
    }
    // The top of the window is a day sky: blue over red.
    bool DaySky() {
        const std::string crop = Crop(0.25, 0.03, 0.5, 0.15);
        return Mean(window, "b", crop) > Mean(window, "r", crop) + 0.1;
    }
    std::string Shot(const std::string& name) {
        const std::string path = (fs::current_path() / name).string();
        TakeScreenshot(window, path);
        return path;
    }

    XServer server;
    std::unique_ptr<ProgramRun> run;
    std::string window;
    int width = 0, height = 0;
};

TEST_F(SceneProgram, FlyThroughFlownThenIntroAndBackThroughTheSplash) {
    TypeKeys(window, "2");
    ASSERT_TRUE(WaitUntil([&] { return DaySky(); }, 120s)) << "no sky of the fly-through\n" << run->Errors();

    // Speed up and steer: the view keeps changing.
    const std::string before = Shot("scenes_x11_flight_before.png");
    HoldKey(window, "Up");
    CommandOutput("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 12 -4; sleep 0.1; done");
    bool moving = WaitUntil(
        [&] { return Differing(before, Shot("scenes_x11_flight.png")) > width * height / 20; }, 60s);
    ReleaseKey("Up");
    EXPECT_TRUE(moving) << "the flight does not move the view\n" << run->Errors();

    // Key 1 replays the intro, which starts in the dark over the stars.
    TypeKeys(window, "1");
    EXPECT_TRUE(WaitUntil([&] { return !DaySky(); }, 120s)) << "the intro did not start\n" << run->Errors();

    // F11 rebuilds the window at the splash; key 2 enters the fly-through once more.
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
    TypeKeys(window, "2");
    EXPECT_TRUE(WaitUntil([&] { return DaySky(); }, 120s)) << "no fly-through the second time\n"
                                                           << run->Errors();
    Shot("scenes_x11_flight_again.png");

    TypeKeys(window, "Escape");
    EXPECT_EQ(run->Wait(120s), 0) << run->Errors();
    EXPECT_EQ(run->Window("ERROR"), "");
}

TEST_F(SceneProgram, IntroCrawlsWithHelpOnF1AndEndsOnEsc) {
    // The splash first: its picture in the middle of the window.
    ASSERT_TRUE(WaitUntil([&] { return Mean(window, "r", Crop(0.3, 0.3, 0.4, 0.4)) > 0.05; }, 120s))
        << run->Errors();
    const std::string splash = Shot("scenes_x11_splash.png");
    TypeKeys(window, "1");
    // The intro replaces it: the dark star field with the story in yellow letters.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string shot = Shot("scenes_x11_crawl.png");
            return Differing(splash, shot) > width * height / 10 && YellowShare(shot) > 0.002;
        },
        120s))
        << "no story in view\n"
        << run->Errors();
    const std::string crawl = Shot("scenes_x11_crawl.png");
    EXPECT_TRUE(WaitUntil([&] { return Differing(crawl, Shot("scenes_x11_crawl_later.png")) > 500; }, 60s))
        << "the story does not move";

    // F1 shows the key list at the left: white and yellow lettering over the dark sky.
    const std::string left = Crop(0, 0.3, 0.45, 0.65);
    const double white = WhiteShare(Shot("scenes_x11_before_help.png"), left);
    TypeKeys(window, "F1");
    EXPECT_TRUE(WaitUntil([&] { return WhiteShare(Shot("scenes_x11_help.png"), left) > white + 0.01; }, 60s))
        << "no help lines";

    TypeKeys(window, "Escape");
    EXPECT_EQ(run->Wait(120s), 0) << run->Errors();
}

} // namespace
