// world_sound_test.cpp — positioned sounds: the source's key and its position and
// velocity updates, and how the world hands out channel priorities, starts waiting
// sounds and leaves finished ones alone. Needs the recording sound device and a
// headless OpenGL context for the world's frame.
#include "render/GLCamera.h"
#include "render/GLSoundSource.h"
#include "render/GLWorld.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Thing : public GLObject {
  public:
    explicit Thing(float key = 0) {
        distance = key;
        SetPosition({0, 0, key});
    }
    void Draw(GLCamera&) override {}
};

// The calls that matter here, without the state queries.
std::vector<std::string> Effects(RecordingSoundDevice& device) {
    std::vector<std::string> kept;
    for (const std::string& call : device.Take())
        if (call.rfind("Get", 0) != 0 && call.rfind("IsPlaying", 0) != 0) kept.push_back(call);
    return kept;
}

TEST(SoundSource, KeyIsDistanceTimesPriorityScale) {
    RecordingSoundDevice device;
    FM3DSample nearby(4, "RIFF"), loud(4, "RIFF");
    nearby.priorityScale = 0.05f;
    loud.priorityScale = 0.01f;
    Thing a(200), b(200);
    GLSoundSource quiet(&nearby, &a), strong(&loud, &b);
    EXPECT_FLOAT_EQ(quiet.GetSortKey(), 10.0f);
    EXPECT_FLOAT_EQ(strong.GetSortKey(), 2.0f); // smaller key: the higher priority
    EXPECT_EQ(quiet.sound->channel, -1);        // waiting for the world to start it
}

TEST(SoundSource, ReportsPositionAndVelocityLeftHanded) {
    RecordingSoundDevice device;
    FM3DSample sample(4, "RIFF");
    Thing object;
    object.SetPosition({10, 2, 30});
    GLSoundSource source(&sample, &object);
    source.sound->channel = 5;
    device.Take();
    source.UpdatePosition(); // the first update has nothing to measure from
    object.Move({0, 0, 1});  // one unit along +z in one frame at 50 frames a second
    source.UpdatePosition();
    const std::vector<std::string> expected = {
        "SetChannel3DAttributes(5, (10, 2, -30), (0, 0, 0))",
        "SetChannel3DAttributes(5, (10, 2, -31), (0, 0, -50))",
    };
    EXPECT_EQ(device.Take(), expected);
    source.sound->channel = -1; // nothing to stop at destruction
}

// The program's first frame has no duration, so its rate is infinite: neither that
// frame nor a standing object may hand the sound system an infinite or NaN velocity.
TEST(SoundSource, FrameWithoutDurationGivesNoVelocity) {
    RecordingSoundDevice device;
    FM3DSample sample(4, "RIFF");
    Thing object;
    object.SetPosition({10, 2, 30});
    GLSoundSource source(&sample, &object);
    source.sound->channel = 5;
    device.Take();
    const float rate = frameRate;
    frameRate = 1.0f / 0.0f;
    source.UpdatePosition(); // first update, infinite rate
    object.Move({0, 0, 1});
    source.UpdatePosition(); // moved, infinite rate
    source.UpdatePosition(); // standing, infinite rate: 0 × ∞ would be NaN
    frameRate = rate;
    const std::vector<std::string> expected = {
        "SetChannel3DAttributes(5, (10, 2, -30), (0, 0, 0))",
        "SetChannel3DAttributes(5, (10, 2, -31), (0, 0, 0))",
        "SetChannel3DAttributes(5, (10, 2, -31), (0, 0, 0))",
    };
    EXPECT_EQ(device.Take(), expected);
    source.sound->channel = -1;
}

class WorldSoundTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gl = new GLTestContext(16, 16); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(gl->Valid()) << gl->Error();
        camera.SetPerspective(60, 1, 1, 1000);
    }
    // Sources are added to the world; their objects stay here and outlive it.
    GLSoundSource* Add(FM3DSample& sample, Thing& object) {
        auto* source = new GLSoundSource(&sample, &object);
        world.AddSoundSource(source);
        return source;
    }
    static GLTestContext* gl;
    RecordingSoundDevice device;
    GLCamera camera;
    Thing far{50}, nearest{10}, middle{30};
    GLWorld world;
};

GLTestContext* WorldSoundTest::gl = nullptr;

TEST_F(WorldSoundTest, NearestSourcesGetTheHighestPriorities) {
    FM3DSample a(4, "RIFF"), b(4, "RIFF"), c(4, "RIFF"); // handles 1, 2, 3
    Add(a, far);
    Add(b, nearest);
    Add(c, middle);
    device.Take();

    world.Draw(&camera); // all waiting: started nearest first, each with its priority, at rest
    std::vector<std::string> expected = {
        "SetSampleDefaults(2, -1, -1, -1, 2)",
        "PlaySound(-1, 2)",
        "SetChannel3DAttributes(0, (0, 0, -10), (0, 0, 0))",
        "SetSampleDefaults(3, -1, -1, -1, 1)",
        "PlaySound(-1, 3)",
        "SetChannel3DAttributes(1, (0, 0, -30), (0, 0, 0))",
        "SetSampleDefaults(1, -1, -1, -1, 0)",
        "PlaySound(-1, 1)",
        "SetChannel3DAttributes(2, (0, 0, -50), (0, 0, 0))",
    };
    std::vector<std::string> calls = Effects(device);
    calls.pop_back(); // the listener, placed by the camera after the sounds
    EXPECT_EQ(calls, expected);

    world.Draw(&camera); // all playing: their channels get the priorities
    expected = {
        "SetPriority(0, 2)", "SetChannel3DAttributes(0, (0, 0, -10), (0, 0, 0))",
        "SetPriority(1, 1)", "SetChannel3DAttributes(1, (0, 0, -30), (0, 0, 0))",
        "SetPriority(2, 0)", "SetChannel3DAttributes(2, (0, 0, -50), (0, 0, 0))",
    };
    calls = Effects(device);
    calls.pop_back();
    EXPECT_EQ(calls, expected);
}

TEST_F(WorldSoundTest, FinishedOneShotStaysStoppedLoopRestartsAtOnce) {
    FM3DSample once(4, "RIFF"), loop(4, "RIFF");
    loop.priorityScale = 3; // key 30 against the one-shot's 50: started second
    device.SetSampleLoopMode(loop.handle, kLoopNormal);
    GLSoundSource* shot = Add(once, far);
    GLSoundSource* looping = Add(loop, nearest);
    world.Draw(&camera);
    ASSERT_EQ(looping->sound->channel, 0);
    ASSERT_EQ(shot->sound->channel, 1);
    device.Take();

    device.playing[1] = false;    // the one-shot has ended
    device.currentSample[0] = 99; // another sound took the loop's channel
    for (int frame = 0; frame < 2; ++frame) {
        world.Draw(&camera);
        std::vector<std::string> calls = Effects(device);
        calls.pop_back();
        if (frame == 0) {
            // The stopped one-shot keeps index 0, so the loop keeps priority 1.
            const std::vector<std::string> expected = {"SetSampleDefaults(2, -1, -1, -1, 1)",
                                                       "PlaySound(-1, 2)",
                                                       "SetChannel3DAttributes(2, (0, 0, -10), (0, 0, 0))"};
            EXPECT_EQ(calls, expected);
        } else {
            const std::vector<std::string> expected = {"SetPriority(2, 1)",
                                                       "SetChannel3DAttributes(2, (0, 0, -10), (0, 0, 0))"};
            EXPECT_EQ(calls, expected);
        }
        EXPECT_EQ(shot->sound->channel, -2);
    }
}

TEST_F(WorldSoundTest, FailedStartStaysWaitingAndIsTriedNextFrame) {
    FM3DSample sample(4, "RIFF");
    GLSoundSource* source = Add(sample, nearest);
    device.playFails = true;
    world.Draw(&camera);
    EXPECT_EQ(source->sound->channel, -1);
    device.Take();
    device.playFails = false;
    world.Draw(&camera);
    std::vector<std::string> calls = Effects(device);
    calls.pop_back();
    const std::vector<std::string> expected = {"SetSampleDefaults(1, -1, -1, -1, 0)", "PlaySound(-1, 1)",
                                               "SetChannel3DAttributes(0, (0, 0, -10), (0, 0, 0))"};
    EXPECT_EQ(calls, expected);
}

} // namespace
