// GLApp.h — the application base: a window with a scene manager that runs the
// current scene once per frame. The application class supplies the scenes.
#pragma once

#include "app/GLSceneManager.h"
#include "app/GLWin.h"

class GLApp : public GLWin {
  public:
    GLSceneManager sceneManager{this};
    // Set when a console script takes the camera (the demo's camera natives); the
    // script holds it while it runs unsuspended, and a new script starts without it.
    bool scriptCamera = false;

    GLApp() = default;
    ~GLApp() override = default;

    void DrawScene() override { sceneManager.DrawScene(); }
    // The console's script steers the camera this frame: the scene's own flight
    // leaves the camera to it.
    bool ScriptFlies() const;
};
