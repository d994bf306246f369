// intro_sequence_test.cpp — the cinematic as a player sees it: the whole sequence
// played headless to free flight from a camera the fly-through left, and unloading
// at every step. Frames are coarse (a quarter second, a second while unloading):
// every step's end has been checked to come in the same order at frame times from
// 0.05 s to 1 s, and the fine-grained motions are the step tests' business. Unloading
// is checked on a recording sound device. Needs
// bw_scenes, a headless OpenGL context and the archive in BW_RUN_DIR.
#include "scenes/IntroScene.h"

#include "SceneTestSupport.h"
#include "sound/OpenALSoundDevice.h"
#include "support/RecordingSoundDevice.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The whole sequence with the silent output, as a player sees it.
class IntroSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        if (!folder.entered) GTEST_SKIP() << "no archive in BW_RUN_DIR";
    }
    void TearDown() override { scene.Unload(&app); }
    ~IntroSequenceTest() override { SetSoundDevice(nullptr); }

    // Plays from Load until free flight or the time limit; returns the steps in the
    // order they began with the simulated time of each.
    std::vector<std::pair<int, float>> Play(float limit, float dt) {
        std::vector<std::pair<int, float>> steps = {{scene.phase, 0.0f}};
        float t = 0.0f;
        while (t < limit && scene.phase != 7) {
            Tick(dt);
            t += dt;
            scene.Update(&app);
            app.Render();
            if (scene.phase != steps.back().first) steps.push_back({scene.phase, t});
        }
        return steps;
    }
    static std::string Describe(const std::vector<std::pair<int, float>>& steps) {
        std::string text;
        for (const auto& [step, at] : steps)
            text += std::to_string(step) + "@" + std::to_string(int(at)) + "s ";
        return text;
    }

    InRunFolder folder;
    std::unique_ptr<OpenALSoundDevice> silence = [] {
        auto device = std::make_unique<OpenALSoundDevice>(OpenALSoundDevice::Output::Manual);
        SetSoundDevice(device.get());
        return device;
    }();
    SceneTestApp app{kWidth, kHeight};
    IntroScene scene;
};

// A camera left by the fly-through (turned, nose down, rolled) starts level like a new
// one, and the sequence runs through to free flight. The test that unloads at every
// step plays it again from the places where earlier runs stopped.
TEST_F(IntroSequenceTest, ReachesFreeFlightFromACameraTheFlyThroughLeft) {
    app.camera->TurnY(2.5f);
    app.camera->RotateX(0.3f);
    app.camera->RotateZ(1.2f);
    ASSERT_TRUE(scene.Load(&app));
    EXPECT_FLOAT_EQ(app.camera->GetZAxis().z, 1.0f);
    EXPECT_FLOAT_EQ(app.camera->GetYAxis().y, 1.0f);
    const auto steps = Play(300.0f, 0.25f); // five simulated minutes at most
    std::vector<int> order;
    for (const auto& step : steps)
        order.push_back(step.first);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << Describe(steps);
    EXPECT_EQ(app.helpMode, 2) << "the scene's help lines in free flight";
}

// Unloading in any step stops everything the intro has started by then (its song
// until the sun has gone, then the sea and wind loops, and from the fleet's arrival
// its nine positioned sounds), frees every sample and the song, and empties the world.
TEST_F(IntroSequenceTest, UnloadAtEveryStepStopsAndFreesWhatItStartedAndLoadsAgain) {
    RecordingSoundDevice device; // in place of the silent output, while the test runs
    const WorldCounts empty{0, 0, 0, 0, false, false};
    for (int stopAt = 0; stopAt <= 7; ++stopAt) {
        SCOPED_TRACE("step " + std::to_string(stopAt));
        ASSERT_TRUE(scene.Load(&app));
        float t = 0.0f;
        while (scene.phase < stopAt && t < 300.0f) { // coarse frames: this is about unloading
            Tick(1.0f);
            t += 1.0f;
            scene.Update(&app);
            app.Render();
        }
        ASSERT_EQ(scene.phase, stopAt);
        EXPECT_EQ(device.playingSongs.size(), stopAt < 3 ? 1u : 0u);
        EXPECT_EQ(device.liveSongs.size(), stopAt < 3 ? 1u : 0u);
        EXPECT_EQ(device.PlayingChannels().size(), stopAt < 3 ? 0u : stopAt < 6 ? 2u : 11u);
        EXPECT_EQ(device.liveSamples.size(), 5u);

        scene.Unload(&app);
        EXPECT_EQ(device.PlayingChannels(), std::vector<int>());
        EXPECT_EQ(device.playingSongs, std::set<SongHandle>());
        EXPECT_EQ(device.liveSongs, std::set<SongHandle>());
        EXPECT_EQ(device.liveSamples, std::set<SampleHandle>());
        EXPECT_EQ(Count(*app.world), empty);
        EXPECT_EQ(scene.music, nullptr);
        EXPECT_EQ(scene.skybox, nullptr);
        EXPECT_EQ(app.helpMode, 1);
        scene.Unload(&app);
    }
}

} // namespace
