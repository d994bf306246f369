// GLSceneManager.h — the registered scenes and the current one. The current scene's
// Update decides the next scene; a switch unloads the old and loads the new scene in
// the same frame. Mouse motion a scene did not read in its frame is dropped, and the
// time a scene takes to load is not counted as frame time. Needs the foundation's
// owning array and the platform's frame clock.
#pragma once

#include "app/GLScene.h"
#include "foundation/DSArray.h"

#include <cstdint>

class GLSceneManager {
  public:
    GLApp* app;
    DSArray<GLScene, 1> scenes;
    int32_t current = 0;
    // A scene asked for from outside the scenes (a console script), taken at the next
    // DrawScene as if the current scene's Update had returned it; -1 when none.
    int32_t requested = -1;
    // totalTime when the current scene was entered.
    float enteredAt = 0.0f;

    // Registers a placeholder scene at index 0, so a current scene always exists.
    explicit GLSceneManager(GLApp* app);

    // Appends the scenes of a null-terminated list in order; returns how many are registered.
    int AddScenes(GLScene* const* list);
    // One frame of the current scene, and the switch it asks for.
    void DrawScene();
    // Asks for a switch to scene `index` in the next DrawScene; false (nothing asked)
    // when no such scene is registered.
    bool Request(int index);
    // Makes the scene at `index` current and loads it, from no mouse motion; the next
    // frame is measured from the end of the load.
    void Enter(int index);

    GLSceneManager(const GLSceneManager&) = delete;
    GLSceneManager& operator=(const GLSceneManager&) = delete;
};
