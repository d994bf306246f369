// capture_test.cpp — the headless capture tool as the README uses it: its help and
// its refusals of a wrong command line, the video driver the environment names, a
// screenshot of the fly-through from a placed camera that shows sky above sea, keys
// held in several ranges with every picture asked for written, the resident memory and
// heap in use it reports, and the time demo's report of the intro's first steps. Runs
// the built tool (BW_CAPTURE) on the run folder's archive (BW_RUN_DIR).
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

// Runs the tool with the arguments, standard output and error captured, after the
// environment settings given. The tool's own leaks are the scene tests' business; its
// exit runs with driver threads alive.
CommandRun RunCapture(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = "env " + environment + " ASAN_OPTIONS=detect_leaks=0 '" BW_CAPTURE "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return RunCommand(command + " 2>&1");
}

std::string RunFolder() {
    const char* dir = std::getenv("BW_RUN_DIR");
    return dir ? dir : "";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Mean of one channel over a band of rows.
    double Mean(int channel, int fromRow, int toRow) const {
        double sum = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < width; ++x)
                sum += rgb[(size_t(y) * width + x) * 3 + channel];
        return sum / (double(toRow - fromRow) * width);
    }
};

bool ReadPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

TEST(Capture, HelpAndWrongCommandLines) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "usage: capture"},
        {{"--frames", "many"}, 2, "--frames takes a whole number from 1 to"},
        {{"--frames", "10k"}, 2, "--frames takes a whole number from 1 to"},
        {{"--scene", "x"}, 2, "--scene takes a whole number from 0 to 2"},
        {{"--until-phase", "x"}, 2, "--until-phase takes a whole number from 0 to 7"},
        {{"--seed", "-1"}, 2, "--seed takes a whole number from 0 to 2147483647"},
        {{"--hold", "up:1:x"}, 2, "--hold takes a whole number"},
        {{"--hold", "up:5:2"}, 2, "--hold takes a whole number from 5 to"},
        {{"--mouse", "3,1.5"}, 2, "--mouse takes a whole number"},
        {{"--every", "0:f%d.png"}, 2, "--every takes a whole number from 1 to"},
        {{"--dt", "0.1s"}, 2, "--dt takes numbers"},
        {{"--camera", "1,2"}, 2, "--camera takes X,Y,Z"},
        {{"--size", "800"}, 2, "--size takes WxH"},
        {{"--size", "800x60o"}, 2, "--size takes a whole number from 16 to 8192"},
        {{"--resident", "0"}, 2, "--resident takes a whole number from 1 to"},
        {{"--shot", "5:far.png"}, 2, "--shot 5:far.png lies beyond --frames 1"},
        {{"--no-such-option"}, 2, "unknown option --no-such-option"},
        {{"--dir", "/no/such/folder"}, 1, "cannot change to /no/such/folder"},
    };
    for (const auto& c : cases) {
        const CommandRun outcome = RunCapture(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args[0] << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.args[0] << "\n" << outcome.output;
    }
}

TEST(Capture, TheVideoDriverSetInTheEnvironmentIsUsed) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    const CommandRun outcome = RunCapture({"--dir", RunFolder(), "--scene", "0", "--size", "64x48"},
                                          "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=no-such-driver");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("the window could not be made"), std::string::npos) << outcome.output;
}

TEST(Capture, ScreenshotOfTheFlyThroughShowsSkyAboveSea) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    TempDir dir;
    const std::string shot = dir.Path("flight.png");
    const CommandRun outcome =
        RunCapture({"--dir", RunFolder(), "--scene", "2", "--size", "160x120", "--frames", "2", "--camera",
                    "0,40,0", "--look", "0,40,100", "--out", shot});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, picture));
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.height, 120);
    // A level camera: the sky fills the top rows, the sea the bottom ones; both blue,
    // the sky the lighter.
    const double skyRed = picture.Mean(0, 0, 20), skyBlue = picture.Mean(2, 0, 20);
    const double seaRed = picture.Mean(0, 100, 120), seaBlue = picture.Mean(2, 100, 120);
    EXPECT_GT(skyBlue, skyRed + 30) << "sky";
    EXPECT_GT(seaBlue, seaRed + 30) << "sea";
    EXPECT_GT(skyRed + skyBlue, seaRed + seaBlue) << "the sky lighter than the sea";
}

TEST(Capture, SameSeedSamePictures) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    TempDir dir;
    std::vector<unsigned char> first;
    for (const char* name : {"a.png", "b.png"}) {
        const std::string shot = dir.Path(name);
        const CommandRun outcome =
            RunCapture({"--dir", RunFolder(), "--scene", "2", "--size", "96x72", "--frames", "3", "--camera",
                        "560,45,20", "--look", "500,20,0", "--seed", "5", "--out", shot});
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        Picture picture;
        ASSERT_TRUE(ReadPng(shot, picture));
        if (first.empty())
            first = picture.rgb;
        else
            EXPECT_TRUE(picture.rgb == first) << "trees, flares and particles placed alike";
    }
}

TEST(Capture, ProfileSharesTheFrameOutByStage) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    const CommandRun outcome = RunCapture({"--dir", RunFolder(), "--scene", "2", "--size", "96x72",
                                           "--frames", "4", "--path", "--overlay", "--profile"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    double shares = 0;
    for (const char* stage : {"scene update", "set-up and culling", "backgrounds", "mirrored pass", "water",
                              "opaque objects", "transparent objects", "halos and sun", "overlays", "swap"}) {
        const size_t at = outcome.output.find(std::string("\n  ") + stage + " ");
        ASSERT_NE(at, std::string::npos) << stage << "\n" << outcome.output;
        double ms = -1, share = -1;
        ASSERT_EQ(std::sscanf(outcome.output.c_str() + at + 3 + std::strlen(stage), "%lf %lf", &ms, &share),
                  2)
            << stage;
        EXPECT_GE(ms, 0) << stage;
        shares += share;
    }
    EXPECT_NEAR(shares, 100, 1) << outcome.output;
    // The lap starts in sight of islands, trees and the fleet.
    int objects = 0, binds = 0, states = 0;
    const size_t at = outcome.output.find("per frame: objects drawn");
    ASSERT_NE(at, std::string::npos) << outcome.output;
    ASSERT_EQ(std::sscanf(outcome.output.c_str() + at,
                          "per frame: objects drawn %d, triangles sent %*d, "
                          "fragments shaded %*d, texture binds %d, state changes %d",
                          &objects, &binds, &states),
              3)
        << outcome.output;
    EXPECT_GT(objects, 3);
    EXPECT_GT(binds, 3);
    EXPECT_GT(states, 10);
}

// The lap's first frames see the fleet and an island mirrored in the sea; without the
// reflection the sea is drawn all the same, but nothing below it. The fly-through is
// entered from the splash (key 2): a scene loaded during the run makes a sea of its own.
TEST(Capture, NoReflectionLeavesOutOnlyTheMirroredPass) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    for (const bool reflection : {true, false}) {
        std::vector<std::string> arguments = {"--dir",  RunFolder(),      "--scene", "0",        "--size",
                                              "96x72",  "--hold",         "2:2:2",   "--frames", "7",
                                              "--path", "--profile-from", "4"};
        if (!reflection) arguments.push_back("--no-reflection");
        const CommandRun outcome = RunCapture(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        auto triangles = [&](const std::string& stage) {
            const size_t at = outcome.output.find("\n  " + stage + " ");
            int sent = -1;
            if (at != std::string::npos)
                std::sscanf(outcome.output.c_str() + at + 3 + stage.size(), "%*f %*f%% %*f %*f %d", &sent);
            return sent;
        };
        EXPECT_EQ(triangles("mirrored pass") > 0, reflection) << outcome.output;
        EXPECT_GT(triangles("water"), 0) << outcome.output;
    }
}

TEST(Capture, ResidentMemoryAfterEveryKthFrameAndNoPeakFromTheNullDriver) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    const CommandRun outcome =
        RunCapture({"--dir", RunFolder(), "--scene", "0", "--size", "64x48", "--frames", "5", "--resident",
                    "2", "--timedemo", "--null-driver"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    for (const char* frame : {"2", "4"}) {
        const size_t at = outcome.output.find(std::string("resident after frame ") + frame + ": ");
        ASSERT_NE(at, std::string::npos) << frame << "\n" << outcome.output;
        EXPECT_GT(std::atof(outcome.output.c_str() + outcome.output.find(": ", at) + 2), 1.0)
            << outcome.output;
        // Beside it, on the same line, what the heap holds allocated.
        const std::string line = outcome.output.substr(at, outcome.output.find('\n', at) - at);
        const size_t heap = line.find(", heap in use ");
        ASSERT_NE(heap, std::string::npos) << line;
        EXPECT_GT(std::atof(line.c_str() + heap + 14), 1.0) << line;
    }
    EXPECT_EQ(outcome.output.find("resident after frame 3"), std::string::npos) << outcome.output;
    // That driver keeps whatever it is sent: its peak would say nothing about ours.
    EXPECT_NE(outcome.output.find("peak memory         not measured"), std::string::npos) << outcome.output;
}

// Key 2 held on the splash's second frame starts the fly-through; the same key's
// later range must not undo the earlier one. A shot, an --every picture and --out
// falling on one frame are all written, as are two shots of one frame.
TEST(Capture, HoldsAKeyInEveryRangeAndWritesEveryPictureAskedFor) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    TempDir dir;
    const CommandRun outcome = RunCapture({"--dir",    RunFolder(),
                                           "--scene",  "0",
                                           "--size",   "64x48",
                                           "--frames", "4",
                                           "--hold",   "2:2:2",
                                           "--hold",   "2:30:40",
                                           "--shot",   "3:" + dir.Path("shot3.png"),
                                           "--every",  "3:" + dir.Path("every%d.png"),
                                           "--shot",   "4:" + dir.Path("shot4.png"),
                                           "--shot",   "4:" + dir.Path("again4.png"),
                                           "--out",    dir.Path("out.png")});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    for (const char* name : {"shot3.png", "every3.png", "shot4.png", "again4.png"}) {
        Picture picture;
        EXPECT_TRUE(ReadPng(dir.Path(name), picture)) << name;
    }
    Picture flight;
    ASSERT_TRUE(ReadPng(dir.Path("out.png"), flight));
    EXPECT_GT(flight.Mean(2, 0, 12), flight.Mean(0, 0, 12) + 30) << "the fly-through's sky";
}

// The run stops once step 1 has begun: --out is that frame, and a shot of a later
// frame is named as not written.
TEST(Capture, TimeDemoReportsWhenTheIntroStepsBegin) {
    if (RunFolder().empty()) GTEST_SKIP() << "no BW_RUN_DIR";
    TempDir dir;
    const CommandRun outcome =
        RunCapture({"--dir", RunFolder(), "--scene", "1", "--size", "64x48", "--dt", "1", "--frames", "120",
                    "--until-phase", "1", "--timedemo", "--out", dir.Path("end.png"), "--shot",
                    "120:" + dir.Path("late.png")});
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    for (const char* line : {"step 0 begins at", "step 1 begins at", "frames per second", "cpu per frame",
                             "load", "peak memory"})
        EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;
    EXPECT_EQ(outcome.output.find("step 2"), std::string::npos) << "stops once step 1 has begun";
    Picture end;
    EXPECT_TRUE(ReadPng(dir.Path("end.png"), end));
    EXPECT_NE(outcome.output.find(dir.Path("late.png") + " not written"), std::string::npos)
        << outcome.output;
}

} // namespace
