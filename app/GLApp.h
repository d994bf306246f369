// GLApp.h — the application base: a window with a scene manager that runs the
// current scene once per frame. The application class supplies the scenes.
#pragma once

#include "app/GLSceneManager.h"
#include "app/GLWin.h"

class GLApp : public GLWin {
  public:
    GLSceneManager sceneManager{this};

    GLApp() = default;
    ~GLApp() override = default;

    void DrawScene() override { sceneManager.DrawScene(); }
};
