// pad_flight_test.cpp — flying the fly-through with SDL's virtual pads and joysticks,
// read by the application object as the program reads them each frame: the stick turns
// and climbs as the same mouse motion does, a resting stick does not drift, triggers
// and shoulders act as the arrow keys within the same limits, a plain stick rolls,
// climbs, turns and sets the speed, and several devices steer at once.
#include "scenes/GameScene.h"

#include "SceneTestSupport.h"
#include "platform/GameDevices.h"
#include "platform/VirtualKeys.h"
#include "support/RecordingSoundDevice.h"
#include "support/VirtualGameDevice.h"

#include <cmath>

namespace {

class PadFlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        ASSERT_TRUE(StartGameDevices());
        GameScene::speed = 0.0f;
        Level();
    }
    void TearDown() override {
        scene.Unload(&app);
        DiscardMessages();
    }
    GLCamera& camera() { return *app.camera; }
    // Looking along +z, level, at a height where nothing holds the camera.
    void Level() {
        camera().SetXAxis({1, 0, 0});
        camera().SetYAxis({0, 1, 0});
        camera().SetZAxis({0, 0, 1});
        camera().SetPosition({0, 100, 0});
    }
    // Frames as the program runs them: the devices read, then the scene.
    void Fly(float seconds, float dt = 0.02f, int mouseDX = 0, int mouseDY = 0) {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) {
            app.mouseDX += mouseDX;
            app.mouseDY += mouseDY;
            app.ReadPads();
            Tick(dt);
            scene.Update(&app);
        }
    }
    static void ExpectSame(const M3Vector& a, const M3Vector& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
    }

    RecordingSoundDevice device;
    SceneTestApp app{32, 32};
    GameScene scene;
};

TEST_F(PadFlightTest, TheStickTurnsAndClimbsAsABriskMouseSweep) {
    // A brisk sweep: 12 pixels a frame, right then up, for half a second each.
    Fly(0.5f, 0.02f, 12, 0);
    Fly(0.5f, 0.02f, 0, 12);
    const M3Vector mouseZ = camera().GetZAxis(), mouseY = camera().GetYAxis();
    EXPECT_LT(mouseZ.x, -0.4f) << "turned right, towards -x";
    EXPECT_GT(mouseZ.y, 0.5f) << "and up";

    Level();
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    Fly(0.5f);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f); // pushed up
    Fly(0.5f);
    ExpectSame(camera().GetZAxis(), mouseZ, "looking the same way");
    ExpectSame(camera().GetYAxis(), mouseY, "with the same up");
}

TEST_F(PadFlightTest, AStickRestingInsideTheDeadZoneDoesNotDrift) {
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.14f);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -0.14f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.1f);
    Fly(5.0f);
    ExpectSame(camera().GetZAxis(), {0, 0, 1}, "still straight ahead");
    EXPECT_EQ(GameScene::speed, 0.0f);
    // Just beyond the dead zone it turns, slowly.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.2f);
    Fly(1.0f);
    EXPECT_LT(camera().GetZAxis().x, -0.05f);
    EXPECT_GT(camera().GetZAxis().x, -0.2f);
}

TEST_F(PadFlightTest, TriggersAndShouldersActAsTheArrowKeys) {
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
    Fly(1.0f, 0.1f);
    EXPECT_NEAR(GameScene::speed, 15.0f, 1e-3f);
    Fly(4.0f, 0.1f);
    EXPECT_FLOAT_EQ(GameScene::speed, 55.0f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);
    Fly(1.0f, 0.1f);
    EXPECT_NEAR(GameScene::speed, 40.0f, 1e-3f);
    Fly(4.0f, 0.1f);
    EXPECT_FLOAT_EQ(GameScene::speed, 0.0f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f);

    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Fly(1.0f);
    EXPECT_NEAR(camera().GetXAxis().y, std::sin(0.2f), 1e-4f) << "rolled right as the Right key does";
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    Fly(1.0f);
    EXPECT_NEAR(camera().GetXAxis().y, 0.0f, 1e-4f);
}

TEST_F(PadFlightTest, APlainStickRollsClimbsTurnsAndSetsTheSpeed) {
    VirtualGameDevice stick(VirtualGameDevice::Stick, 4, 2);
    stick.Axis(0, 1.0f); // to the right
    Fly(1.0f);
    EXPECT_NEAR(camera().GetXAxis().y, std::sin(0.2f), 1e-4f) << "rolled right";
    stick.Axis(0, 0.0f);
    Level();
    stick.Axis(1, 1.0f); // pulled back
    Fly(0.5f);
    EXPECT_GT(camera().GetZAxis().y, 0.5f) << "climbing";
    stick.Axis(1, 0.0f);
    Level();
    stick.Axis(2, 1.0f); // twisted right
    Fly(0.5f);
    EXPECT_LT(camera().GetZAxis().x, -0.5f) << "turned right";
    stick.Axis(2, 0.0f);

    stick.Axis(3, -1.0f); // throttle forward
    Fly(0.1f);
    EXPECT_FLOAT_EQ(GameScene::speed, 55.0f);
    app.keys[kKeyDown] = true; // the keys still change the speed while the throttle rests
    Fly(1.0f);
    EXPECT_NEAR(GameScene::speed, 40.0f, 0.01f);
    app.keys[kKeyDown] = false;
    stick.Axis(3, 0.0f); // half way back
    Fly(0.1f);
    EXPECT_NEAR(GameScene::speed, 27.5f, 0.01f);
}

TEST_F(PadFlightTest, SeveralDevicesSteerTogether) {
    VirtualGameDevice pad(VirtualGameDevice::Pad), stick(VirtualGameDevice::Stick, 3, 1);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    stick.Axis(0, 1.0f);
    Fly(0.5f);
    EXPECT_LT(camera().GetZAxis().x, -0.5f) << "the pad turned";
    EXPECT_GT(camera().GetXAxis().y, 0.05f) << "the stick rolled";
    EXPECT_EQ(app.pad.pads, 1);
    EXPECT_EQ(app.pad.sticks, 1);
}

} // namespace
