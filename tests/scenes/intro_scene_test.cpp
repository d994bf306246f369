// intro_scene_test.cpp — the cinematic: each step of its sequence on the loaded
// world with a recording sound device and a frame time set by hand (the whole
// sequence is in intro_sequence_test.cpp). Needs bw_scenes, a headless OpenGL
// context and the archive in BW_RUN_DIR.
#include "scenes/IntroScene.h"

#include "SceneTestSupport.h"
#include "platform/VirtualKeys.h"
#include "render/GLEmitter.h"
#include "render/GLFlatTerrain.h"
#include "render/GLHeightField.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLObjects.h"
#include "render/GLParagraph.h"
#include "render/GLSoundSource.h"
#include "render/GLStarfield.h"
#include "render/GLSunLight.h"
#include "render/GLTrees.h"
#include "scenes/GameScene.h"
#include "sound/FM3DSample.h"
#include "sound/FMMusic.h"
#include "sound/FMSound.h"
#include "sound/OpenALSoundDevice.h"
#include "support/RecordingSoundDevice.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

void ExpectColour(const GLColor& c, float r, float g, float b, const char* what) {
    EXPECT_NEAR(c.r, r, 1e-4f) << what;
    EXPECT_NEAR(c.g, g, 1e-4f) << what;
    EXPECT_NEAR(c.b, b, 1e-4f) << what;
    EXPECT_NEAR(c.a, 1.0f, 1e-4f) << what;
}

GLColor FogColour() {
    GLColor c;
    glGetFloatv(GL_FOG_COLOR, &c.r);
    return c;
}

// Calls of one kind in a record.
std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) kept.push_back(call);
    return kept;
}

// The loaded intro with a recording sound device.
class IntroStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        if (!folder.entered) GTEST_SKIP() << "no archive in BW_RUN_DIR";
        app.camera->SetXAxis({1, 0, 0});
        app.camera->SetYAxis({0, 1, 0});
        app.camera->SetZAxis({0, 0, 1});
        ASSERT_TRUE(scene.Load(&app));
    }
    void TearDown() override { scene.Unload(&app); }

    GLCamera& camera() { return *app.camera; }
    // One frame: the scene's step, then the world drawn (its culling feeds the steps).
    void Frame(float dt) {
        Tick(dt);
        scene.Update(&app);
        app.Render();
    }
    // The world drawn twice for a camera that was just placed: culling uses the planes
    // of the view before.
    void Settle() {
        app.Render();
        app.Render();
    }
    // Leaves the crawl as it ends: the story out of view once the minute is over.
    void EndCrawl() {
        scene.timer = 60.0f;
        scene.story->SetPosition({0, 1, -100}); // behind the camera
        Settle();
        Frame(0.01f);
        ASSERT_EQ(scene.phase, 1);
    }

    InRunFolder folder;
    RecordingSoundDevice device;
    SceneTestApp app{kWidth, kHeight};
    IntroScene scene;
};

TEST_F(IntroStepTest, LoadBuildsTheWholeSequenceWithTheCrawlShowing) {
    const GLWorld& world = *app.world;
    // Title, story and three islands with three more objects that appear later...
    EXPECT_EQ(world.backgrounds.count, 1);
    EXPECT_EQ(world.backgrounds.items[0], static_cast<GLBackground*>(scene.starfield));
    EXPECT_EQ(Count(world), (WorldCounts{12, 7, 0, 1, true, true}));
    EXPECT_EQ(scene.phase, 0);
    EXPECT_EQ(app.helpMode, 0);
    EXPECT_TRUE(scene.title->active && scene.story->active && scene.sun->active);
    EXPECT_FALSE(scene.sea->visible || scene.islands[0]->active || scene.carrier->active);
    EXPECT_EQ(scene.title->count, 2);
    EXPECT_EQ(scene.story->count, 16);
    const std::vector<std::string> songs = Only(device.Take(), "PlaySong");
    EXPECT_EQ(songs, std::vector<std::string>{"PlaySong(" + std::to_string(scene.music->handle) + ")"});
}

TEST_F(IntroStepTest, CrawlThenTheViewLiftsUntilTheStoryIsGone) {
    const M3Vector title = scene.title->GetPosition(), story = scene.story->GetPosition();
    Frame(1.0f);
    EXPECT_NEAR(scene.title->GetPosition().y - title.y, 0.6f, 1e-4f);
    EXPECT_NEAR(scene.story->GetPosition().y - story.y, 0.2f, 1e-4f);
    EXPECT_NEAR(scene.story->GetPosition().z - story.z, 0.2f, 1e-4f);
    EXPECT_NEAR(scene.starfield->frame.GetZAxis().x, std::sin(0.06f), 1e-3f); // the stars turn
    EXPECT_FLOAT_EQ(camera().GetZAxis().z, 1.0f);                             // the camera waits

    // A title already out of view goes in the first frame of the lift.
    scene.title->SetPosition({0, 10, -50});
    Settle();
    ASSERT_TRUE(scene.title->culled);
    scene.timer = 60.0f;
    const int objects = app.world->transparentObjects.count + app.world->opaqueObjects.count;
    Frame(0.5f);
    EXPECT_EQ(scene.title, nullptr);
    EXPECT_EQ(app.world->transparentObjects.count + app.world->opaqueObjects.count, objects - 1);
    EXPECT_GT(camera().GetZAxis().y, 0.09f); // lifting
    EXPECT_LT(camera().GetZAxis().x, 0.0f);  // and turning
    EXPECT_EQ(scene.phase, 0);

    for (int i = 0; i < 400 && scene.phase == 0; ++i)
        Frame(0.05f);
    ASSERT_EQ(scene.phase, 1) << "the story leaves the lifted view";
    EXPECT_EQ(scene.story, nullptr);
    EXPECT_TRUE(scene.sea->visible && scene.islands[2]->active && scene.treeStands[2]->active);
    EXPECT_EQ(app.world->backgrounds.count, 2);
    ExpectColour(scene.sun->colour, 0, 0, 0, "the sun, dark before dawn");
    ExpectColour(app.world->ambient, 0, 0, 0, "ambient");
    ExpectColour(FogColour(), 0, 0, 0, "fog");
}

TEST_F(IntroStepTest, DawnFadesTheStarsOutAndTheDayIn) {
    EndCrawl();
    Frame(10.0f);
    ExpectColour(scene.starfield->colour, 0.5f, 0.5f, 0.5f, "stars");
    ExpectColour(scene.skybox->colour, 0.5f, 0.5f, 0.5f, "sky");
    ExpectColour(scene.sun->colour, 0.5f, 0.5f, 0.5f, "sun");
    ExpectColour(FogColour(), 0.2f, 0.2f, 0.5f, "fog");
    ExpectColour(app.world->ambient, 0.25f, 0.25f, 0.25f, "ambient");
    Frame(10.5f);
    EXPECT_EQ(scene.starfield, nullptr);
    EXPECT_EQ(app.world->backgrounds.count, 1);
    ExpectColour(scene.skybox->colour, 1, 1, 1, "sky");
    ExpectColour(scene.sun->colour, 1, 1, 1, "sun");
    ExpectColour(FogColour(), 0.4f, 0.4f, 1, "fog");
    ExpectColour(app.world->ambient, 0.5f, 0.5f, 0.5f, "ambient");
}

TEST_F(IntroStepTest, AtTheHorizonTheViewTurnsOnUntilTheSunHasGone) {
    EndCrawl();
    // Level, facing the sun: the view cannot lower further and the sun is in sight.
    camera().SetXAxis({-1, 0, 0});
    camera().SetYAxis({0, 1, 0});
    camera().SetZAxis({0, 0, -1});
    Settle();
    ASSERT_FALSE(scene.sun->culled);
    for (int i = 0; i < 2000 && scene.phase == 1; ++i)
        Frame(0.05f);
    EXPECT_GE(scene.phase, 2) << "the sequence went on";
}

TEST_F(IntroStepTest, TurningAwayTheSeaAndWindTakeOverFromTheMusic) {
    scene.phase = 2;
    app.world->RemoveBackground(scene.starfield);
    scene.starfield = nullptr;
    scene.sun->culled = true;
    device.Take();
    const std::string song = std::to_string(scene.music->handle);
    Tick(0.1f);
    scene.Update(&app);
    EXPECT_EQ(scene.phase, 3);
    EXPECT_EQ(scene.music, nullptr);
    const std::vector<std::string> calls = device.Take();
    EXPECT_EQ(Only(calls, "StopSong"), std::vector<std::string>{"StopSong(" + song + ")"});
    ASSERT_NE(scene.waterSound, nullptr);
    ASSERT_NE(scene.windSound, nullptr);
    const std::vector<std::string> volumes = {"SetVolume(0, 255)", "SetVolume(1, 32)"};
    EXPECT_EQ(Only(calls, "SetVolume"), volumes);
}

TEST_F(IntroStepTest, ApproachMixesByHeightInStepsOfTwo) {
    scene.phase = 4;
    IntroScene::approachAltitude = 0.0f;
    scene.StartAmbientLoops();
    camera().SetPosition({0, 20, 0});
    device.Take();
    struct Case {
        float height;
        std::vector<std::string> volumes;
    };
    const Case cases[] = {
        {20, {"SetVolume(1, 170)", "SetVolume(0, 85)"}},
        {21.5f, {}}, // less than two units from the last mix
        {22.5f, {"SetVolume(1, 191)", "SetVolume(0, 64)"}},
        {45, {"SetVolume(1, 255)", "SetVolume(0, 0)"}},
    };
    for (const Case& c : cases) {
        M3Vector eye = camera().GetPosition();
        eye.y = c.height;
        camera().SetPosition(eye);
        Tick(0.0001f);
        scene.Update(&app);
        EXPECT_EQ(Only(device.Take(), "SetVolume"), c.volumes) << "at " << c.height;
    }
}

TEST_F(IntroStepTest, TheFleetAppearsWithNineSoundsInOrderAndFliesPast) {
    scene.phase = 5;
    scene.timer = 0.0f;
    Frame(4.9f);
    EXPECT_FALSE(scene.carrier->active);
    Frame(0.2f);
    EXPECT_EQ(scene.phase, 6);
    EXPECT_TRUE(scene.carrier->active && scene.wildcats[2]->active && scene.fires[1]->active);
    const GLWorld& world = *app.world;
    ASSERT_EQ(world.soundSources.count, 9);
    // In the order they were given (the world has sorted them since: compare as sets
    // of pairs, and the first frame's order by construction below).
    std::vector<std::pair<const GLObject*, const FMSample*>> made,
        expected = {
            {scene.carrier, scene.alarmSample.get()},     {scene.fires[0], scene.fireSample.get()},
            {scene.fires[1], scene.fireSample.get()},     {scene.zeros[0], scene.motorSample.get()},
            {scene.wildcats[0], scene.motorSample.get()}, {scene.zeros[1], scene.motorSample.get()},
            {scene.wildcats[1], scene.motorSample.get()}, {scene.zeros[2], scene.motorSample.get()},
            {scene.wildcats[2], scene.motorSample.get()},
        };
    for (int i = 0; i < world.soundSources.count; ++i)
        made.push_back({world.soundSources.items[i]->object, world.soundSources.items[i]->sound->sample});
    std::sort(made.begin(), made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);

    // The fleet crosses: a fighter at 2999 moving 2 units comes round at −1500.
    scene.zeros[1]->SetPosition({2999, 55, 320});
    const float fire = scene.fires[0]->GetPosition().x;
    Tick(0.04f);
    scene.Update(&app);
    EXPECT_FLOAT_EQ(scene.zeros[1]->GetPosition().x, -1500.0f);
    EXPECT_FLOAT_EQ(scene.fires[0]->GetPosition().x, fire + 2.0f);
}

TEST_F(IntroStepTest, SoundSourcesAreHandedOverInTheirOrder) {
    // The same frame as above, before the world sorts: the list as the step built it.
    scene.phase = 5;
    scene.timer = 5.0f;
    Tick(0.01f);
    scene.Update(&app);
    const GLWorld& world = *app.world;
    ASSERT_EQ(world.soundSources.count, 9);
    const GLObject* order[9] = {scene.carrier,     scene.fires[0],    scene.fires[1],
                                scene.zeros[0],    scene.wildcats[0], scene.zeros[1],
                                scene.wildcats[1], scene.zeros[2],    scene.wildcats[2]};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(world.soundSources.items[i]->object, order[i]) << i;
}

TEST_F(IntroStepTest, FreeFlightWithItsControlsLimitsAndMix) {
    scene.phase = 7;
    IntroScene::flightSpeed = 0.0f;
    GameScene::speed = 7.0f; // the fly-through's, left from an earlier visit
    IntroScene::flightAltitude = 0.0f;
    scene.StartAmbientLoops();
    camera().SetPosition({0, 10, 0});
    app.keys[kKeyUp] = true;
    device.Take();
    Tick(1.0f);
    scene.Update(&app);
    EXPECT_FLOAT_EQ(IntroScene::flightSpeed, 15.0f);
    EXPECT_FLOAT_EQ(camera().GetPosition().z, 0.0f); // moves from the next frame
    const std::vector<std::string> at10 = {"SetVolume(1, 85)", "SetVolume(0, 170)"};
    EXPECT_EQ(Only(device.Take(), "SetVolume"), at10);
    app.keys[kKeyUp] = false;
    Tick(1.0f);
    scene.Update(&app);
    EXPECT_FLOAT_EQ(camera().GetPosition().z, 15.0f);

    camera().SetPosition({0, 30, 0});
    Tick(0.01f);
    scene.Update(&app);
    const std::vector<std::string> at30 = {"SetVolume(1, 255)", "SetVolume(0, 0)"};
    EXPECT_EQ(Only(device.Take(), "SetVolume"), at30);

    camera().SetPosition({0, 3, 0});
    Tick(0.01f);
    scene.Update(&app);
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 5.5f);
    camera().SetPosition({0, 2600, 0});
    Tick(0.01f);
    scene.Update(&app);
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 2500.0f);
    EXPECT_EQ(scene.Update(&app), 1);        // never asks for another scene
    EXPECT_FLOAT_EQ(GameScene::speed, 7.0f); // the fly-through's speed is its own
}

TEST(IntroScene, HelpLinesFromTheTopLineDown) {
    IntroScene scene;
    EXPECT_STREQ(scene.GetHelpLine(0), "[F1]    Help");
    EXPECT_STREQ(scene.GetHelpLine(5), "[MOUSE] Change Direction");
    EXPECT_STREQ(scene.GetHelpLine(13), "\"Brakewater!\"");
    EXPECT_EQ(scene.GetHelpLine(14), nullptr);
}

} // namespace
