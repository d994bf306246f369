// scenemanager_test.cpp — scene switching: the old scene's Update, Unload and the new
// scene's Load in one frame, the new scene's first Update in the next; staying puts
// never unloads; registration keeps order and grows the array by its step.
#include "app/GLSceneManager.h"

#include <gtest/gtest.h>
#include <string>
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
