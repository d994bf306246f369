// scenemanager_test.cpp — scene switching: the old scene's Update, Unload and the new
// scene's Load in one frame, the new scene's first Update in the next; staying puts
// never unloads; registration keeps order and grows the array by its step; mouse
// motion that no scene read is not kept for a later scene, and the time a scene takes
// to load is not counted as frame time.
#include "app/GLApp.h"
#include "app/GLSceneManager.h"
#include "platform/FrameClock.h"
#include "platform/Timer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
std::vector<std::string> calls;

// Records its calls; Update returns `next`.
class RecordingScene : public GLScene {
  public:
    RecordingScene(std::string name, int next) : name(std::move(name)), next(next) {}
    bool Load(GLApp*) override {
        calls.push_back(name + ".Load");
        return false; // a failed load still switches
    }
    void Unload(GLApp*) override { calls.push_back(name + ".Unload"); }
    int Update(GLApp*) override {
        calls.push_back(name + ".Update");
        return next;
    }
    std::string name;
    int next;
};
} // namespace

TEST(GLSceneManager, StartsWithAPlaceholderThatStays) {
    GLSceneManager manager(nullptr);
    EXPECT_EQ(manager.scenes.count, 1);
    EXPECT_EQ(manager.scenes.capacity, 8);
    EXPECT_EQ(manager.current, 0);
    for (int frame = 0; frame < 3; ++frame)
        manager.DrawScene();
    EXPECT_EQ(manager.current, 0);
}

TEST(GLSceneManager, SwitchRunsUpdateUnloadLoadThenNextUpdateNextFrame) {
    calls.clear();
    GLSceneManager manager(nullptr);
    manager.scenes.Clear();
    auto* a = new RecordingScene("A", 0);
    auto* b = new RecordingScene("B", 1);
    GLScene* const list[] = {a, b, nullptr};
    ASSERT_EQ(manager.AddScenes(list), 2);

    manager.DrawScene(); // A stays
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Update"}));

    calls.clear();
    a->next = 1;
    manager.DrawScene(); // frame n: A asks for B
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Update", "A.Unload", "B.Load"}));
    EXPECT_EQ(manager.current, 1);

    calls.clear();
    manager.DrawScene(); // frame n + 1
    EXPECT_EQ(calls, (std::vector<std::string>{"B.Update"}));
}

TEST(GLSceneManager, RegistrationKeepsOrderAndGrowsByEight) {
    GLSceneManager manager(nullptr);
    std::vector<GLScene*> added;
    for (int i = 0; i < 8; ++i)
        added.push_back(new GLScene);
    added.push_back(nullptr);
    EXPECT_EQ(manager.AddScenes(added.data()), 9); // the placeholder and eight more
    EXPECT_EQ(manager.scenes.capacity, 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(manager.scenes[i + 1], added[i]);

    GLScene* const none[] = {nullptr};
    EXPECT_EQ(manager.AddScenes(none), 9);
}

namespace {
// An application object for the manager's scenes to read the mouse from.
class MouseApp : public GLApp {
  public:
    bool InitScene() override { return true; }
    void ExitScene() override {}
};

// Takes the mouse motion the way the flight does, and remembers what Load saw.
class MouseReader : public GLScene {
  public:
    bool Load(GLApp* app) override {
        atLoad = {app->mouseDX, app->mouseDY};
        return true;
    }
    int Update(GLApp* app) override {
        read.push_back({app->mouseDX, app->mouseDY});
        app->mouseDX = app->mouseDY = 0;
        return 1;
    }
    std::pair<int, int> atLoad{-1, -1};
    std::vector<std::pair<int, int>> read;
};
} // namespace

TEST(GLSceneManager, MouseMotionNoSceneReadIsNotAppliedLater) {
    MouseApp app;
    GLSceneManager& manager = app.sceneManager;
    manager.scenes.Clear();
    auto* splash = new RecordingScene("splash", 0); // never reads the mouse
    auto* flight = new MouseReader;
    GLScene* const list[] = {splash, flight, nullptr};
    manager.AddScenes(list);

    app.mouseDX = 500; // moved on the splash
    app.mouseDY = -40;
    manager.DrawScene();
    app.mouseDX += 7;
    splash->next = 1;
    manager.DrawScene(); // the switch: the flight's Load starts from no motion
    EXPECT_EQ(flight->atLoad, std::make_pair(0, 0));
    app.mouseDX += 3;
    app.mouseDY += 2;
    manager.DrawScene();
    EXPECT_EQ(flight->read, (std::vector<std::pair<int, int>>{{3, 2}}));
}

namespace {
// A scene that takes a while to load, and the counter reading when it was done.
class SlowScene : public GLScene {
  public:
    bool Load(GLApp*) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        loaded = ReadPerformanceCounter();
        return true;
    }
    int Update(GLApp*) override { return 1; }
    int64_t loaded = 0;
};
} // namespace

TEST(GLSceneManager, TheFrameAfterASlowLoadDoesNotSpanTheLoad) {
    ResetFrameClock();
    secondsPerTick = 1.0f / float(PerformanceFrequency());
    GLSceneManager manager(nullptr);
    manager.scenes.Clear();
    auto* slow = new SlowScene;
    GLScene* const list[] = {new RecordingScene("A", 1), slow, nullptr};
    manager.AddScenes(list);

    AdvanceFrameClock(ReadPerformanceCounter());
    manager.DrawScene(); // A hands over to the slow scene
    const int64_t next = ReadPerformanceCounter();
    AdvanceFrameClock(next);
    // At most the time since the load ended; never the 0.3 s of loading.
    EXPECT_LE(frameTime, float(next - slow->loaded) * secondsPerTick);
    ResetFrameClock();
}
