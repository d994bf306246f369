// game_scene_test.cpp — the fly-through: a frame of flight (speed, roll, ground and
// height limits, the formation's wrap, the ambient mix, key 1) on hand-made objects;
// loading and unloading the whole world from the generated archive with the silent
// sound output; and pictures from fixed camera poses checked by what a viewer sees.
// Needs bw_scenes, a headless OpenGL context and the archive in BW_RUN_DIR.
#include "scenes/GameScene.h"

#include "SceneTestSupport.h"
#include "data/DRZipFile.h"
#include "platform/VirtualKeys.h"
#include "render/GLEmitter.h"
#include "render/GLFlatTerrain.h"
#include "render/GLHeightField.h"
#include "render/GLObjects.h"
#include "render/GLSoundSource.h"
#include "render/GLSunLight.h"
#include "render/GLTrees.h"
#include "render/WorldTestSupport.h"
#include "sound/FM3DSample.h"
#include "sound/FMSound.h"
#include "sound/OpenALSoundDevice.h"
#include "support/RecordingSoundDevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A grey picture of one value everywhere, as a height field's height picture.
DRImage* FlatPicture(int side, unsigned char value) {
    auto* image = new DRImage(false, true, true);
    image->width = image->height = side;
    image->pixels = static_cast<unsigned char*>(std::malloc(size_t(side) * side));
    std::memset(image->pixels, value, size_t(side) * side);
    return image;
}

class FlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        GameScene::speed = 0.0f;
        GameScene::lastAltitude = 0.0f;
        camera().SetPosition({0, 10, 0});
    }
    void TearDown() override { scene.Unload(&app); }
    GLCamera& camera() { return *app.camera; }
    int Frame(float dt = 0.02f) {
        Tick(dt);
        return scene.Update(&app);
    }

    RecordingSoundDevice device;
    SceneTestApp app{32, 32};
    GameScene scene;
};

TEST_F(FlightTest, UpReachesTheTopSpeedAndTheCameraMovesFromTheNextFrame) {
    app.keys[kKeyUp] = true;
    EXPECT_EQ(Frame(0.1f), 2);
    EXPECT_NEAR(GameScene::speed, 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(camera().GetPosition().z, 0.0f); // the speed of the previous frame: 0
    Frame(0.1f);
    EXPECT_NEAR(camera().GetPosition().z, 0.15f, 1e-5f);
    for (int i = 0; i < 35; ++i) // 3.7 s in all
        Frame(0.1f);
    EXPECT_FLOAT_EQ(GameScene::speed, 55.0f);
    app.keys[kKeyUp] = false;
    app.keys[kKeyDown] = true;
    Frame(1.0f);
    EXPECT_FLOAT_EQ(GameScene::speed, 40.0f);
    for (int i = 0; i < 4; ++i)
        Frame(1.0f);
    EXPECT_FLOAT_EQ(GameScene::speed, 0.0f);
}

TEST_F(FlightTest, RollAndMouseTurnTheCameraAboutItsOwnAxes) {
    app.keys[kKeyRight] = true;
    Frame(1.0f);
    EXPECT_NEAR(camera().GetXAxis().y, std::sin(0.2f), 1e-5f); // rolled right
    app.keys[kKeyRight] = false;
    app.keys[kKeyLeft] = true;
    Frame(1.0f);
    EXPECT_NEAR(camera().GetXAxis().y, 0.0f, 1e-5f);
    app.keys[kKeyLeft] = false;

    app.mouseDX = 10; // right: the view turns right, towards −x
    Frame(0.5f);
    EXPECT_EQ(app.mouseDX, 0);
    EXPECT_NEAR(camera().GetZAxis().x, -std::sin(0.75f), 1e-5f);
    app.mouseDY = 10; // up: the view tilts up
    Frame(0.2f);
    EXPECT_EQ(app.mouseDY, 0);
    EXPECT_GT(camera().GetZAxis().y, 0.2f);
}

TEST_F(FlightTest, HeldAboveTheSeaAndTheGroundAndBelowTheCeiling) {
    GameScene::speed = 50.0f;
    camera().RotateX(1.5707963f); // straight down
    camera().SetPosition({0, 6, 0});
    Frame(1.0f);
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 5.5f);

    camera().RotateX(3.1415926f); // straight up
    camera().SetPosition({0, 2490, 0});
    Frame(1.0f);
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 2500.0f);

    // An island whose ground stands at 20 under the camera (pixel 24 of 255, level 4).
    GameScene::speed = 0.0f;
    scene.islands[1] = new GLHeightField(FlatPicture(16, 24), nullptr, 256, 256, 255, 4, 8);
    scene.islands[1]->SetPosition({1000, -4, 500});
    app.world->AddObject(scene.islands[1]);
    camera().SetPosition({1000, 12, 500});
    Frame();
    EXPECT_NEAR(camera().GetPosition().y, 25.5f, 1e-4f);
    camera().SetPosition({1000, 40, 500}); // above it nothing changes
    Frame();
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 40.0f);
    camera().SetPosition({200, 12, 500}); // outside its sphere only the sea counts
    Frame();
    EXPECT_FLOAT_EQ(camera().GetPosition().y, 12.0f);
}

TEST_F(FlightTest, TheFormationComesRoundWithItsFireAndSmoke) {
    scene.zeros[0] = new GLObjects;
    scene.zeros[0]->SetPosition({2999, 15, 300});
    scene.fires[1] = new GLEmitter(10, 1, 15, true);
    scene.fires[1]->SetPosition({100, 15, 300});
    app.world->AddObject(scene.zeros[0]);
    app.world->AddObject(scene.fires[1]);
    Frame(0.04f); // 2 units
    EXPECT_FLOAT_EQ(scene.zeros[0]->GetPosition().x, -1500.0f);
    EXPECT_FLOAT_EQ(scene.fires[1]->GetPosition().x, 102.0f);
}

// Coming round is a placement, not motion: the fire keeps streaming at the fleet's
// speed, and its sound reports no speed of thousands of units a second.
TEST_F(FlightTest, ComingRoundDoesNotThrowTheFireOrItsSound) {
    GLEmitter* fire = scene.fires[0] = new GLEmitter(10, 1, 15, true);
    fire->SetPosition({2990, 15, 300});
    app.world->AddObject(fire);
    FM3DSample sample(4, "RIFF");
    GLSoundSource sound(&sample, fire);
    sound.sound->channel = 5;
    std::vector<std::string> reported;
    for (int frame = 0; frame < 4; ++frame) { // 5 units a frame: 2995, 3000, −1500, −1495
        Frame(0.1f);
        fire->Draw(camera());
        device.Take();
        sound.UpdatePosition();
        reported.push_back(device.Take().at(0));
        ASSERT_NEAR(fire->emitterVelocity->x, frame == 0 ? 0.0f : 50.0f, 1e-2f) << "frame " << frame;
        for (int i = 0; i < fire->count; ++i)
            EXPECT_LT(std::fabs(fire->particles[i].birthVelocity.x), 60.0f) << "particle " << i;
    }
    EXPECT_EQ(reported[2], "SetChannel3DAttributes(5, (-1500, 15, -300), (0, 0, 0))");
    EXPECT_EQ(reported[3], "SetChannel3DAttributes(5, (-1495, 15, -300), (50, 0, 0))");
    sound.sound->channel = -1; // nothing to stop
}

TEST_F(FlightTest, WindAndSeaAreMixedByHeight) {
    FMSample water(4, "RIFF"), wind(4, "RIFF");
    scene.waterSound = new FMSound(-1, &water);
    scene.waterSound->Play(); // channel 0
    scene.windSound = new FMSound(-1, &wind);
    scene.windSound->Play(); // channel 1
    struct Case {
        float height;
        const char* wind;
        const char* water;
    };
    const Case cases[] = {
        {10, "SetVolume(1, 85)", "SetVolume(0, 170)"},
        {15, "SetVolume(1, 127)", "SetVolume(0, 128)"},
        {30, "SetVolume(1, 255)", "SetVolume(0, 0)"},
        {300, "SetVolume(1, 255)", "SetVolume(0, 0)"},
    };
    for (const Case& c : cases) {
        camera().SetPosition({0, c.height, 0});
        device.Take();
        Frame();
        const std::vector<std::string> expected = {c.wind, c.water};
        EXPECT_EQ(device.Take(), expected) << "at " << c.height;
    }
    Frame(); // the same height again: no change
    EXPECT_TRUE(device.Take().empty());
    scene.waterSound->Stop();
    scene.windSound->Stop();
    delete scene.waterSound;
    delete scene.windSound;
    scene.waterSound = scene.windSound = nullptr;
}

TEST_F(FlightTest, KeyOneAsksForTheIntroWithoutMovingAnything) {
    scene.zeros[0] = new GLObjects;
    scene.zeros[0]->SetPosition({0, 15, 300});
    app.world->AddObject(scene.zeros[0]);
    GameScene::speed = 30.0f;
    app.keys[int('1')] = true;
    app.keys[kKeyUp] = true;
    EXPECT_EQ(Frame(), 1);
    EXPECT_FALSE(app.keys[int('1')]);
    EXPECT_FLOAT_EQ(GameScene::speed, 30.0f);
    EXPECT_FLOAT_EQ(camera().GetPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(scene.zeros[0]->GetPosition().x, 0.0f);
}

TEST(GameScene, HelpLinesFromTheTopLineDown) {
    GameScene scene;
    EXPECT_STREQ(scene.GetHelpLine(0), "[F1]    Help");
    EXPECT_STREQ(scene.GetHelpLine(1), "[1]     Replay Intro");
    EXPECT_STREQ(scene.GetHelpLine(6), "[MOUSE] Change Direction");
    EXPECT_STREQ(scene.GetHelpLine(14), "\"Brakewater!\"");
    EXPECT_EQ(scene.GetHelpLine(15), nullptr);
    EXPECT_EQ(scene.GetHelpLine(-1), nullptr);
}

// The whole world from the generated archive, with the silent output.
class LoadedGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        if (!folder.entered) GTEST_SKIP() << "no archive in BW_RUN_DIR";
    }
    void TearDown() override { scene.Unload(&app); }

    InRunFolder folder;
    std::unique_ptr<OpenALSoundDevice> silence = Silent();
    SceneTestApp app{320, 240};
    GameScene scene;

    static std::unique_ptr<OpenALSoundDevice> Silent() {
        auto device = std::make_unique<OpenALSoundDevice>(OpenALSoundDevice::Output::Manual);
        SetSoundDevice(device.get());
        return device;
    }

  public:
    ~LoadedGameTest() override { SetSoundDevice(nullptr); }
};

TEST_F(LoadedGameTest, LoadFillsTheWorldAndUnloadEmptiesItAgainAndAgain) {
    const WorldCounts empty{0, 0, 0, 0, false, false};
    // Carrier, six fighters and three islands; three tree stands, two fires and two smokes.
    const WorldCounts full{10, 7, 9, 1, true, true};
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_TRUE(scene.Load(&app)) << "visit " << visit;
        EXPECT_EQ(Count(*app.world), full);
        EXPECT_EQ(app.helpMode, 1);
        EXPECT_TRUE(scene.sea->visible && scene.sea->reflective);
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(scene.treeStands[k], nullptr);
            EXPECT_EQ(scene.treeStands[k]->billboards.count, 128) << "island " << k;
            EXPECT_TRUE(scene.islands[k]->active && scene.treeStands[k]->active);
        }
        EXPECT_TRUE(scene.carrier->active && scene.zeros[2]->active && scene.smokes[1]->active);
        EXPECT_GE(scene.waterSound->channel, 0);
        EXPECT_GE(scene.windSound->channel, 0);
        Tick(0.02f);
        scene.Update(&app);
        app.Render();
        scene.Unload(&app);
        EXPECT_EQ(Count(*app.world), empty);
        EXPECT_EQ(scene.carrier, nullptr);
        EXPECT_EQ(scene.waterSound, nullptr);
        scene.Unload(&app); // twice is harmless
    }
}

TEST_F(LoadedGameTest, WithoutTheArchiveLoadFailsAndTheSceneStillRuns) {
    TempDir empty;
    ASSERT_EQ(chdir(empty.path.c_str()), 0);
    EXPECT_FALSE(scene.Load(&app));
    EXPECT_EQ(Count(*app.world), (WorldCounts{0, 0, 0, 0, false, false}));
    app.keys[kKeyUp] = true;
    Tick(0.02f);
    EXPECT_EQ(scene.Update(&app), 2);
    app.keys[kKeyUp] = false;
    app.Render();
    ASSERT_EQ(chdir(std::getenv("BW_RUN_DIR")), 0);
}

// Pictures of the flight from fixed camera poses.
class FlightPictureTest : public LoadedGameTest {
  protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override {
        LoadedGameTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(scene.Load(&app));
    }
    // Places the camera looking at a point and draws a frame.
    std::vector<unsigned char> Look(const M3Vector& eye, const M3Vector& target, const char* save = nullptr) {
        GLCamera& camera = *app.camera;
        camera.SetPosition(eye);
        M3Vector z = target - eye;
        z = z * (1.0f / std::sqrt(M3Vector::Dot(z, z)));
        M3Vector x(z.z, 0, -z.x);
        x = x * (1.0f / std::sqrt(M3Vector::Dot(x, x)));
        camera.SetZAxis(z);
        camera.SetXAxis(x);
        camera.SetYAxis({z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x});
        for (int i = 0; i < 2; ++i) { // culling uses the previous frame's planes
            Tick(0.02f);
            app.Render();
        }
        if (save) SaveScreenshot(folder.previous + "/" + save, kWidth, kHeight);
        return ReadColour(kWidth, kHeight);
    }
    // Pixels (of every fourth) that differ clearly between two pictures.
    static int Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int changed = 0;
        for (size_t i = 0; i + 2 < a.size(); i += 12)
            if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30)
                ++changed;
        return changed;
    }
    struct Rgb {
        int r, g, b;
    };
    static Rgb Average(const std::vector<unsigned char>& p, int x0, int y0, int x1, int y1) {
        long sum[3] = {0, 0, 0}, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[(size_t(y) * kWidth + x) * 3 + c];
        return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
    }
};

TEST_F(FlightPictureTest, SkyAboveSeaBelowWithTheSkyMirroredInIt) {
    const auto picture = Look({0, 10, 0}, {0, 10, 100}, "flight_horizon.png"); // rows bottom first
    const Rgb sky = Average(picture, 0, kHeight * 3 / 4, kWidth, kHeight);
    const Rgb sea = Average(picture, 0, 0, kWidth, kHeight / 4);
    EXPECT_GT(sky.b, sky.r + 20) << "a blue sky above";
    EXPECT_GT(sky.b, 120);
    EXPECT_GT(sea.b, sea.r) << "a blue sea below";
    EXPECT_GT(sea.g + sea.b, 100) << "lit by the mirrored sky, not black";
}

TEST_F(FlightPictureTest, IslandWithTreesWhereItShouldBe) {
    const M3Vector eye{330, 45, -60}, island{500, 12, 0};
    const auto withTrees = Look(eye, island, "flight_island.png");
    scene.treeStands[0]->active = false;
    const auto bare = Look(eye, island);
    scene.islands[0]->active = false;
    const auto sea = Look(eye, island);
    EXPECT_GT(Changed(bare, sea), 800) << "the island covers a good part of the view";
    EXPECT_GT(Changed(withTrees, bare), 100) << "its forest shows";
    // The island stands in the middle of the view, not off to a side.
    const Rgb middle = Average(bare, kWidth / 2 - 10, kHeight / 2 - 10, kWidth / 2 + 10, kHeight / 2 + 10);
    EXPECT_GT(middle.r + middle.g, middle.b * 2 - 40) << "ground colours, not the sea's blue";
}

TEST_F(FlightPictureTest, TheCarrierAndABurningFighter) {
    const M3Vector carrierEye{600, 40, 150}, carrierAt{600, 5, 300};
    const auto carrier = Look(carrierEye, carrierAt, "flight_carrier.png");
    scene.carrier->active = false;
    EXPECT_GT(Changed(carrier, Look(carrierEye, carrierAt)), 500) << "the carrier fills the middle";
    scene.carrier->active = true;

    // Behind the first zero: the plane with fire and smoke trailing from it.
    const M3Vector planeEye{-330, 22, 285}, planeAt{-304, 15, 300};
    for (int i = 0; i < 100; ++i) { // two seconds for the streams to fill
        Tick(0.02f);
        app.Render();
    }
    const auto burning = Look(planeEye, planeAt, "flight_burning.png");
    scene.fires[1]->active = scene.smokes[1]->active = false;
    const auto plain = Look(planeEye, planeAt);
    EXPECT_GT(Changed(burning, plain), 50) << "fire and smoke show";
}

} // namespace
