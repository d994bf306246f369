// script_natives_test.cpp — the demo's natives as console scripts use them: arguments
// that are no numbers or far out of range stop the script or are clamped and never
// leave the view broken; the camera passes from the free flight to a script and back
// without a jump; scene switches go through the scene manager; a script that never
// waits keeps to its slice; captions come and go. Then the three example scripts in
// the fly-through loaded from the generated archive: the orbit keeps the carrier in
// view at a steady distance, the tour passes over each island and ends in free flight,
// the caption shows in the picture. Scripts are compiled from the sources with the
// standard and the demo's include folders (BW_SOURCE_DIR).
#include "demo/DemoNatives.h"

#include "data/DRData.h"
#include "demo/Brakewater.h"
#include "platform/VirtualKeys.h"
#include "render/GLHeightField.h"
#include "render/GLObjects.h"
#include "render/WorldTestSupport.h"
#include "scenes/GameScene.h"
#include "scenes/SceneTestSupport.h"
#include "script/GLConsole.h"
#include "script/ScCompile.h"
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("BW_SOURCE_DIR");
    return dir ? dir : ".";
}

// Compiles a script file, or `text` in its place, as the console would with the
// demo's include folder beside the standard one.
std::vector<uint8_t> Compile(const std::string& path, const std::string* text = nullptr) {
    ScCompileOptions options;
    options.includeDir = SourceDir() + "/script/include";
    options.extraIncludeDirs = {SourceDir() + "/demo/include"};
    std::string messages;
    ScResult result = ScCompileSource(path, text, options, [&](const char* t) { messages += t; });
    EXPECT_EQ(result.errors + result.warnings, 0) << path << ":\n" << messages;
    return result.image;
}

std::vector<uint8_t> CompileText(const std::string& text) {
    return Compile("test.sma", &text);
}

// Loads a compiled script into the console and starts it as "r" does: one instruction
// now, the rest a slice per frame. Returns the machine's code (12 while it runs).
int Start(std::vector<uint8_t> image, int budget = 0) {
    DRData data(int(image.size()), image.data(), false);
    if (!console->interpreter.Load(&data)) return -1;
    console->suspended = false;
    instructionBudget = budget;
    return console->interpreter.Execute(amx::kEntryMain);
}

// One frame as the main loop runs it: the clock, the script's slice, the scene.
void Frame(GLApp& app, float dt) {
    Tick(dt);
    if (!console->suspended) console->Step(frameTime);
    app.DrawScene();
}

bool Finite(const M3Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The camera frame is rigid: three finite unit axes at right angles, right-handed.
void ExpectSoundFrame(const GLCamera& camera) {
    const M3Vector x = camera.GetXAxis(), y = camera.GetYAxis(), z = camera.GetZAxis();
    ASSERT_TRUE(Finite(x) && Finite(y) && Finite(z) && Finite(camera.GetPosition()));
    EXPECT_NEAR(M3Vector::Dot(x, x), 1.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(y, y), 1.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(z, z), 1.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(x, y), 0.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(y, z), 0.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(M3Vector::Cross(x, y), z), 1.0f, 1e-4f);
}

void ExpectNear(const M3Vector& a, const M3Vector& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A grey picture of one value everywhere, as a height field's height picture.
DRImage* FlatPicture(int side, unsigned char value) {
    auto* image = new DRImage(false, true, true);
    image->width = image->height = side;
    image->pixels = static_cast<unsigned char*>(std::malloc(size_t(side) * side));
    std::memset(image->pixels, value, size_t(side) * side);
    return image;
}

// A scene that writes down what the scene manager does with it.
class RecordingScene : public GLScene {
  public:
    RecordingScene(const char* name, std::vector<std::string>* log) : name(name), log(log) {}
    bool Load(GLApp*) override {
        log->push_back(name + ".Load");
        return true;
    }
    void Unload(GLApp*) override { log->push_back(name + ".Unload"); }
    int Update(GLApp*) override {
        log->push_back(name + ".Update");
        return index;
    }
    std::string name;
    std::vector<std::string>* log;
    int index = 0;
};

// An application with recording scenes at 1 and 3 and the fly-through at 2 (not
// loaded: its flight needs no world), the demo's natives attached to it.
class NativesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.context.Valid()) << app.context.Error();
        auto* a = new RecordingScene("A", &log);
        a->index = 1;
        auto* b = new RecordingScene("B", &log);
        b->index = 3;
        game = new GameScene;
        GLScene* const list[] = {a, game, b, nullptr};
        app.sceneManager.AddScenes(list);
        app.sceneManager.current = 2;
        GameScene::speed = 0.0f;
        camera().SetPosition({0, 10, 0});
        AttachDemoNatives(&app);
    }
    void TearDown() override {
        console->interpreter.Load(nullptr); // stops whatever still runs
        console->suspended = false;
        DetachDemoNatives(&app);
        game->Unload(&app);
    }
    GLCamera& camera() { return *app.camera; }

    // Runs a script to its end at once; returns the machine's code.
    int Run(const std::string& body, const std::string& head = "#include <demo>\n") {
        return Start(CompileText(head +
                                 "new Float:nan = Float:0x7FC00000\n"
                                 "new Float:inf = Float:0x7F800000\n"
                                 "main()\n{\n" +
                                 body + "\n}\n"),
                     1000000);
    }

    SceneTestApp app{32, 32};
    std::vector<std::string> log;
    GameScene* game = nullptr;
};

TEST_F(NativesTest, HostileArgumentsStopTheScriptOrAreClamped) {
    // An island whose ground stands at 20 under its middle.
    game->islands[1] = new GLHeightField(FlatPicture(16, 24), nullptr, 256, 256, 255, 4, 8);
    game->islands[1]->SetPosition({1000, -4, 500});
    app.world->AddObject(game->islands[1]);

    const M3Vector start{0, 10, 0};
    struct Case {
        const char* body;
        int code;           // the machine's final code
        M3Vector eye;       // where the camera is afterwards
        M3Vector direction; // where it looks afterwards
    };
    const M3Vector ahead{0, 0, 1};
    const Case cases[] = {
        {"setcamera(nan, 10.0, 10.0)", amx::ERR_NATIVE, start, ahead},
        {"setcamera(10.0, inf, 10.0)", amx::ERR_NATIVE, start, ahead},
        {"setcamera(1.0e30, 1.0e30, -1.0e30)", 0, {20000, 2500, -20000}, ahead},
        {"setcamera(-1.0e38, -1.0e38, 1.0e38)", 0, {-20000, 5.5f, 20000}, ahead},
        {"setcamera(1000.0, 3.0, 500.0)", 0, {1000, 25.5f, 500}, ahead}, // above the island's ground
        {"lookat(nan, 0.0, 0.0)", amx::ERR_NATIVE, start, ahead},
        {"lookat(0.0, 10.0, 0.0)", 0, start, ahead}, // the eye itself: nothing to turn to
        {"lookat(1.0e30, 10.0, 1.0e30)", 0, start, {0.70711f, 0, 0.70711f}},
        {"lookat(0.0, 1.0e38, 0.0)", 0, start, {0, 1, 0}},
        {"lookat(0.0, -inf, 0.0)", amx::ERR_NATIVE, start, ahead},
        {"turncamera(nan)", amx::ERR_NATIVE, start, ahead},
        {"turncamera(0.0, 0.0, -inf)", amx::ERR_NATIVE, start, ahead},
        {"turncamera(6.2831853 * 1000.0)", 0, start, ahead},
        {"groundheight(inf, 0.0)", amx::ERR_NATIVE, start, ahead},
        {"assert groundheight(1000.0, 500.0) == 20.0 && groundheight(0.0, 0.0) == 0.0", 0, start, ahead},
        {"setspeed(nan)", amx::ERR_NATIVE, start, ahead},
        {"assert setspeed(1.0e30) == 55.0 && setspeed(-inf) == 0.0 && setspeed(12.5) == 12.5", 0, start,
         ahead},
        {"caption(\"x\", nan)", amx::ERR_NATIVE, start, ahead},
        {"setscene(4)", amx::ERR_NATIVE, start, ahead},
        {"setscene(-1)", amx::ERR_NATIVE, start, ahead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        camera().SetXAxis({1, 0, 0});
        camera().SetYAxis({0, 1, 0});
        camera().SetZAxis({0, 0, 1});
        camera().SetPosition(start);
        EXPECT_EQ(Run(c.body), c.code);
        ExpectNear(camera().GetPosition(), c.eye);
        ExpectNear(camera().GetZAxis(), c.direction);
        ExpectSoundFrame(camera());
    }
    EXPECT_EQ(GameScene::speed, 12.5f);
    EXPECT_EQ(app.sceneManager.requested, -1);

    // Wild turns leave a rigid frame, and the view drawn from it has finite planes.
    EXPECT_EQ(Run("for (new i = 0; i < 1000; i++)\n"
                  "    turncamera(1.0e30 * float(i), -3.0e29, 7.0e25 * float(i))"),
              0);
    ExpectSoundFrame(camera());
    Tick(0.02f);
    app.Render();
    for (const auto& plane : camera().planes)
        for (float k : plane)
            EXPECT_TRUE(std::isfinite(k));

    // A script that declares the natives itself, wrongly: too few arguments, and
    // addresses outside its memory.
    const std::string own = "native setcamera()\nnative caption(text, seconds)\n"
                            "native getcamera(x, y, z)\n";
    EXPECT_EQ(Run("setcamera()", own), amx::ERR_PARAMS);
    EXPECT_EQ(Run("caption(-4, 1)", own), amx::ERR_MEMACCESS);
    EXPECT_EQ(Run("getcamera(0x7FFFFFF0, 0, 0)", own), amx::ERR_MEMACCESS);
}

TEST_F(NativesTest, TheScriptHoldsTheCameraAndTheFlightTakesOverWithoutAJump) {
    GameScene::speed = 10.0f;
    // Steps along x at height 40, one each frame, then ends.
    ASSERT_EQ(Start(CompileText("#include <demo>\n"
                                "main()\n"
                                "    for (new i = 0; i < 40; i++)\n"
                                "    {\n"
                                "        setcamera(100.0 + float(i), 40.0, 50.0)\n"
                                "        nextframe()\n"
                                "    }\n")),
              amx::ERR_SLEEP);
    auto frame = [&] {
        app.mouseDX += 7; // the mouse keeps moving and Up is held all along
        app.keys[kKeyUp] = true;
        Frame(app, 0.1f);
    };
    for (int i = 0; i < 5; ++i) {
        frame();
        ExpectNear(camera().GetPosition(), {100.0f + i, 40, 50});
    }
    ExpectNear(camera().GetZAxis(), {0, 0, 1}); // neither the mouse nor the keys turned it
    EXPECT_EQ(GameScene::speed, 10.0f);
    EXPECT_EQ(app.mouseDX, 0);

    // F5: the flight takes over from where the camera is, at its speed, and only the
    // mouse motion of that frame turns it.
    console->Suspend();
    app.keys[kKeyUp] = false;
    Frame(app, 0.1f);
    ExpectNear(camera().GetPosition(), {104, 40, 51});
    ExpectNear(camera().GetZAxis(), {0, 0, 1});
    app.mouseDX = 10;
    Frame(app, 0.1f);
    EXPECT_NEAR(camera().GetZAxis().x, -std::sin(0.15f), 1e-4f);

    // F5 again: the script has the camera back, and in the frame it ends the flight
    // goes on from its last step.
    console->Resume();
    frame();
    ExpectNear(camera().GetPosition(), {105, 40, 50});
    app.keys[kKeyUp] = false;
    M3Vector last;
    while (console->interpreter.running) {
        last = camera().GetPosition();
        Frame(app, 0.1f);
    }
    EXPECT_EQ(last.x, 139.0f);
    ExpectNear(camera().GetPosition() - last, camera().GetZAxis() * (GameScene::speed * 0.1f));

    // A new script starts without the camera the one before had taken.
    app.scriptCamera = true;
    ASSERT_EQ(Start(CompileText("#include <demo>\nmain()\n    for (;;)\n        nextframe()\n")),
              amx::ERR_SLEEP);
    M3Vector before = camera().GetPosition();
    Frame(app, 0.1f);
    EXPECT_GT((camera().GetPosition() - before).Length(), 0.5f);

    // releasecamera hands it back while the script goes on.
    ASSERT_EQ(Start(CompileText("#include <demo>\nmain()\n{\n    turncamera(0.0)\n    nextframe()\n"
                                "    releasecamera()\n    for (;;)\n        nextframe()\n}\n")),
              amx::ERR_SLEEP);
    before = camera().GetPosition();
    Frame(app, 0.1f);
    EXPECT_EQ((camera().GetPosition() - before).Length(), 0.0f) << "held by the script";
    Frame(app, 0.1f);
    EXPECT_GT((camera().GetPosition() - before).Length(), 0.5f) << "released";
}

TEST_F(NativesTest, SceneSwitchesGoThroughTheSceneManager) {
    app.sceneManager.current = 1;
    ASSERT_EQ(Start(CompileText("#include <demo>\n"
                                "main()\n{\n"
                                "    assert getscene() == 1\n"
                                "    setscene(1)\n" // the current scene: nothing happens
                                "    nextframe()\n"
                                "    setscene(3)\n"
                                "    nextframe()\n"
                                "    assert getscene() == 3 && scenetime() > 0.2 && scenetime() < 0.3\n"
                                "    caption(\"passed\", 1.0)\n"
                                "}\n")),
              amx::ERR_SLEEP);
    Frame(app, 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.Update"}));
    log.clear();
    Frame(app, 0.5f);
    // As a scene key does: the scene left runs no more, the new one is loaded at once.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Unload", "B.Load"}));
    EXPECT_EQ(app.sceneManager.current, 3);
    EXPECT_EQ(app.sceneManager.enteredAt, totalTime);
    Frame(app, 0.25f);
    EXPECT_FALSE(console->interpreter.running);
    EXPECT_EQ(app.caption, "passed") << "the script's checks held";
}

TEST_F(NativesTest, AScriptThatNeverWaitsKeepsToItsSlice) {
    ASSERT_EQ(Start(CompileText("#include <demo>\nmain()\n    for (;;)\n        turncamera(0.001)\n")),
              amx::ERR_SLEEP);
    for (int i = 0; i < 50; ++i) {
        Frame(app, 0.016f); // a slice of 160 instructions
        EXPECT_LT(instructionBudget, 0) << "the slice ran out";
        ASSERT_TRUE(console->interpreter.running);
    }
    // It turned, but no more than 50 slices allow (a turn takes more than 6 instructions).
    const float turned = std::acos(camera().GetZAxis().z);
    EXPECT_GT(turned, 0.5f);
    EXPECT_LT(turned, 0.001f * 50 * 161 / 6);
    ExpectSoundFrame(camera());
}

TEST_F(NativesTest, CaptionsComeAndGo) {
    EXPECT_EQ(Run("caption(\"Over the first island, where the trees grow thick and dark green\", 2.0)"), 0);
    EXPECT_EQ(app.caption, "Over the first island, where the trees grow thick and dark g");
    EXPECT_TRUE(app.CaptionShown());
    Tick(1.9f);
    EXPECT_TRUE(app.CaptionShown());
    Tick(0.2f);
    EXPECT_FALSE(app.CaptionShown());
    EXPECT_EQ(Run("caption(!\"packed\", inf)"), 0);
    Tick(1000.0f);
    EXPECT_EQ(app.caption, "packed");
    EXPECT_TRUE(app.CaptionShown());
    EXPECT_EQ(Run("caption(\"gone\", 0.0)"), 0);
    EXPECT_FALSE(app.CaptionShown());
    EXPECT_EQ(Run("caption(\"gone\", -1.0)"), 0);
    EXPECT_FALSE(app.CaptionShown());
}

// The demo itself, offscreen, in the fly-through loaded from the generated archive
// once for all the examples; each starts from the scene's own first pose.
class ExamplesTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320, kHeight = 240;
    static constexpr float kDt = 1.0f / 60.0f; // a slice of 167 instructions

    static void SetUpTestSuite() {
        folder = new InRunFolder;
        if (!folder->entered) return;
        silence = new OpenALSoundDevice(OpenALSoundDevice::Output::Manual);
        SetSoundDevice(silence);
        app = new Brakewater;
        app->width = app->modeWidth = kWidth;
        app->height = app->modeHeight = kHeight;
        app->colorBits = 32;
        app->depthBits = 24;
        app->stencilBits = 8;
        if (!app->Create()) return;
        app->mouseCaptured = false;
        app->sceneManager.scenes[app->sceneManager.current]->Unload(app);
        app->sceneManager.Enter(2);
        scene = dynamic_cast<GameScene*>(app->sceneManager.scenes[2]);
    }
    static void TearDownTestSuite() {
        if (app) app->Destroy();
        delete app;
        app = nullptr;
        scene = nullptr;
        SetSoundDevice(nullptr);
        delete silence;
        silence = nullptr;
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        if (!folder->entered) GTEST_SKIP() << "no archive in BW_RUN_DIR";
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->carrier, nullptr) << "the fly-through did not load";
        GameScene::speed = 0.0f;
        camera().SetXAxis({1, 0, 0});
        camera().SetYAxis({0, 1, 0});
        camera().SetZAxis({0, 0, 1});
        camera().SetPosition({0, 10, 0});
        app->ShowCaption("", 0.0f);
    }
    void TearDown() override { console->interpreter.Load(nullptr); }
    GLCamera& camera() { return *app->camera; }
    void RunExample(const char* name) {
        ASSERT_EQ(Start(Compile(SourceDir() + "/demo/examples/" + name + ".sma")), amx::ERR_SLEEP);
    }

    static inline InRunFolder* folder = nullptr;
    static inline OpenALSoundDevice* silence = nullptr;
    static inline Brakewater* app = nullptr;
    static inline GameScene* scene = nullptr;
};

TEST_F(ExamplesTest, TheOrbitKeepsTheCarrierInViewAtASteadyDistance) {
    RunExample("orbit");
    const M3Vector carrier{600, 8, 300};
    M3Vector previous = camera().GetPosition();
    int frames = 0;
    for (; console->interpreter.running && frames < 100 * 60; ++frames) {
        Frame(*app, kDt);
        if (frames < 2) continue;                 // the first step is still being computed
        if (!console->interpreter.running) break; // the frame it ended in: no step
        const M3Vector eye = camera().GetPosition();
        const float across = std::hypot(eye.x - carrier.x, eye.z - carrier.z);
        ASSERT_NEAR(across, 160.0f, 0.5f) << "frame " << frames;
        ASSERT_NEAR(eye.y, 45.0f, 1e-3f);
        M3Vector toCarrier = carrier - eye;
        toCarrier.Normalize();
        ASSERT_GT(M3Vector::Dot(toCarrier, camera().GetZAxis()), 0.9999f);
        ASSERT_GT((eye - previous).Length(), 0.0f) << "a step every frame, frame " << frames;
        previous = eye;
        if (frames % 900 == 0) {
            app->Render();
            EXPECT_FALSE(scene->carrier->culled) << "frame " << frames;
        }
    }
    EXPECT_NEAR(frames * kDt, 90.0f, 0.5f) << "three laps of 30 seconds";
    EXPECT_TRUE(app->CaptionShown());
}

TEST_F(ExamplesTest, TheTourPassesOverEachIslandAndEndsInFreeFlight) {
    RunExample("tour");
    const M3Vector islands[3] = {{500, 0, 0}, {1000, 0, 500}, {1000, 0, -500}};
    float closest[3] = {1e9f, 1e9f, 1e9f};
    M3Vector previous = camera().GetPosition();
    float longestStep = 0.0f;
    int frames = 0, standing = 0;
    for (; console->interpreter.running && frames < 120 * 60; ++frames) {
        Frame(*app, kDt);
        const M3Vector eye = camera().GetPosition();
        for (int k = 0; k < 3; ++k)
            closest[k] = std::min(closest[k], std::hypot(eye.x - islands[k].x, eye.z - islands[k].z));
        ASSERT_GE(eye.y, scene->GroundHeight(eye.x, eye.z) + 5.5f - 1e-3f);
        longestStep = std::max(longestStep, (eye - previous).Length());
        if (eye.x == previous.x && eye.y == previous.y && eye.z == previous.z) ++standing;
        previous = eye;
    }
    ASSERT_FALSE(console->interpreter.running);
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(closest[k], 5.0f) << "island " << k;
    EXPECT_LT(longestStep, 45.0f * kDt * 2.1f) << "no jumps";
    // A step fits into a frame's slice: the camera stands still only in a frame that
    // sets up one of the seven legs or starts its turn, not every other frame.
    EXPECT_LE(standing, 2 * 7);
    EXPECT_GT(frames * kDt, 40.0f);

    // The flight takes over where the tour ended, heading on at the speed it set.
    EXPECT_EQ(GameScene::speed, 20.0f);
    const M3Vector end = camera().GetPosition(), heading = camera().GetZAxis();
    Frame(*app, kDt);
    ExpectNear(camera().GetPosition() - end, heading * (20.0f * kDt));
    EXPECT_LT(std::fabs(heading.y), 0.1f) << "level";
}

TEST_F(ExamplesTest, TheCaptionShowsInThePicture) {
    RunExample("caption");
    for (int i = 0; i < 30; ++i)
        Frame(*app, kDt);
    ASSERT_TRUE(app->CaptionShown());
    EXPECT_EQ(app->caption, "Dawn over the Delta quadrant");
    app->Render();
    const auto with = ReadColour(kWidth, kHeight);
    const std::string caption = app->caption;
    app->caption.clear();
    app->Render();
    const auto without = ReadColour(kWidth, kHeight);
    app->caption = caption;
    app->Render();
    SaveScreenshot(folder->previous + "/caption.png", kWidth, kHeight);

    // The changed pixels are the caption's: yellow letters on the second line from the
    // top, centred.
    int changed = 0, yellow = 0, left = kWidth, right = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (size_t(y) * kWidth + x) * 3;
            if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                    std::abs(with[i + 2] - without[i + 2]) <=
                30)
                continue;
            ++changed;
            EXPECT_GE(y, kHeight - 3 * 16) << x;
            EXPECT_LT(y, kHeight - 16) << x;
            left = std::min(left, x);
            right = std::max(right, x);
            if (with[i] > 200 && with[i + 1] > 200 && with[i + 2] < 150) ++yellow;
        }
    EXPECT_GT(changed, 200);
    EXPECT_GT(yellow, 100);
    EXPECT_NEAR((left + right) / 2.0f, kWidth / 2.0f, 8.0f);
}

} // namespace
