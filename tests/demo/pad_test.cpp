// pad_test.cpp — the demo played with SDL's virtual pads and joysticks only: the
// splash's choices and the help and console buttons go through the keys they stand
// for, and a pad plugged in and pulled out mid-flight is taken up and let go with its
// notice, its help lines and nothing left held. Runs the application object on SDL's
// offscreen driver in an empty folder (no archive: the scenes run with what they have).
#include "demo/Brakewater.h"

#include "app/SplashScene.h"
#include "platform/FrameClock.h"
#include "platform/VirtualKeys.h"
#include "render/GLCamera.h"
#include "scenes/GameScene.h"
#include "support/Fixtures.h"
#include "support/MessageBoxRecorder.h"
#include "support/VirtualGameDevice.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class PadAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous = buffer;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        app.width = app.modeWidth = 320;
        app.height = app.modeHeight = 240;
        app.colorBits = 32;
        app.depthBits = 24;
        app.stencilBits = 8;
        GameScene::speed = 0.0f;
        Start();
    }
    void TearDown() override {
        app.Destroy();
        DiscardMessages();
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }
    // The application from its splash, as after a start or a full-screen switch.
    void Start() {
        app.Destroy();
        DiscardMessages();
        SplashScene::ResetStartTime();
        totalTime = 0.0f;
        app.showConsole = false;
        ASSERT_TRUE(app.Create());
    }
    // One turn of the main loop that runs a frame, with a fixed frame time: the
    // waiting messages first, then the frame.
    void Frame() {
        PollWindowEvents();
        Message message;
        while (TakeMessage(message))
            DeliverMessage(message);
        app.ReadPads();
        frameTime = 0.02f;
        totalTime += frameTime;
        app.DrawScene();
        app.Render();
    }
    // A button pressed for two frames, then released for two: the key it stands for
    // arrives with the frame after the one that read the button.
    void Press(VirtualGameDevice& device, int button) {
        device.Button(button, true);
        Frame();
        Frame();
        device.Button(button, false);
        Frame();
        Frame();
    }
    int Scene() const { return app.sceneManager.current; }
    bool AnyKeyHeld() const {
        for (bool held : app.keys)
            if (held) return true;
        return false;
    }

    TempDir dir;
    std::string previous;
    MessageBoxRecorder boxes; // the missing archive's message
    Brakewater app;
};

TEST_F(PadAppTest, ButtonsChooseOnTheSplashAndToggleHelpAndConsole) {
    struct Case {
        const char* what;
        VirtualGameDevice::Kind kind;
        int button;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"A plays the intro", VirtualGameDevice::Pad, SDL_CONTROLLER_BUTTON_A, [&] { return Scene() == 1; }},
        {"X starts the fly-through", VirtualGameDevice::Pad, SDL_CONTROLLER_BUTTON_X,
         [&] { return Scene() == 2; }},
        {"a stick's first button starts the fly-through", VirtualGameDevice::Stick, 0,
         [&] { return Scene() == 2; }},
        {"Start shows the help", VirtualGameDevice::Pad, SDL_CONTROLLER_BUTTON_START,
         [&] { return Scene() == 0 && app.helpMode == 3; }},
        {"Back opens the console", VirtualGameDevice::Pad, SDL_CONTROLLER_BUTTON_BACK,
         [&] { return Scene() == 0 && app.showConsole; }},
    };
    for (const Case& c : cases) {
        Start();
        VirtualGameDevice device(c.kind);
        Frame();
        EXPECT_EQ(Scene(), 0) << c.what;
        Press(device, c.button);
        EXPECT_TRUE(c.done()) << c.what;
        EXPECT_FALSE(AnyKeyHeld()) << c.what;
    }
    // The menu names the pad's buttons while one is connected.
    Start();
    Frame();
    EXPECT_STREQ(app.GetHelpLine(1), "[1] Start Intro");
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    Frame();
    EXPECT_STREQ(app.GetHelpLine(1), "[1] [A] Start Intro");
    Press(pad, SDL_CONTROLLER_BUTTON_START);
    Press(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(app.helpMode, 0) << "pressed twice: help hidden";
}

TEST_F(PadAppTest, APadPluggedInAndPulledOutMidFlight) {
    VirtualGameDevice stick(VirtualGameDevice::Stick);
    app.RunFrame(); // the program's own frame reads the devices
    EXPECT_EQ(app.pad.sticks, 1);
    EXPECT_EQ(app.notice, "Joystick connected: Virtual Flight Stick");
    Press(stick, 0);
    ASSERT_EQ(Scene(), 2);
    stick.Detach();
    Frame();
    EXPECT_STREQ(app.GetHelpLine(5), "[UP   ] Increase Speed");

    VirtualGameDevice pad(VirtualGameDevice::Pad);
    Frame();
    EXPECT_EQ(app.notice, "Game pad connected: Virtual Controller");
    EXPECT_TRUE(app.NoticeShown());
    EXPECT_STREQ(app.GetHelpLine(5), "[UP   ] [RT]      Increase Speed");

    GLCamera& camera = *app.camera;
    const float ahead = camera.GetZAxis().x;
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_LT(camera.GetZAxis().x, ahead - 0.2f) << "turned right";

    // Pulled out with the stick over and Start held: the help stays as Start left it,
    // F1 is let go, nothing steers any more.
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Frame();
    Frame();
    EXPECT_EQ(app.helpMode, 3);
    EXPECT_TRUE(app.keys[kKeyF1]);
    pad.Detach();
    Frame();
    Frame();
    EXPECT_EQ(app.notice, "Game pad disconnected: Virtual Controller");
    EXPECT_EQ(app.helpMode, 3);
    EXPECT_FALSE(AnyKeyHeld());
    EXPECT_EQ(app.pad.pads, 0);
    EXPECT_EQ(app.pad.turn, 0.0f);
    const M3Vector still = camera.GetZAxis();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FLOAT_EQ(camera.GetZAxis().x, still.x);
    EXPECT_STREQ(app.GetHelpLine(5), "[UP   ] Increase Speed");
}

} // namespace
