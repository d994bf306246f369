// GLRenderer.h — the root of the application object: display settings, the one world
// and camera all scenes share, process-wide numeric set-up, the OpenGL state and
// extension set-up after a context is made current, and the per-frame pass (world,
// then 2D overlays). Needs a current OpenGL context for InitGL, Render and ApplyVSync.
#pragma once

#include <GL/gl.h>

class GLWorld;
class GLCamera;
class GLFont;

class GLRenderer {
  public:
    bool vsync = false;
    int width = 0;
    int height = 0;
    int colorBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    GLWorld* world = nullptr;
    GLCamera* camera = nullptr;

    // Masks every floating-point exception of the process and seeds rand() from the clock.
    GLRenderer();
    virtual void DrawOverlay() {}
    virtual GLFont* GetFont() { return nullptr; }
    virtual bool HasOverlay() { return false; }
    virtual ~GLRenderer() = default;

    // Extensions, the OpenGL state, camera and world; always true.
    bool InitGL();
    void ApplyVSync();
    void KillGL();
    void Render();

    // True when `name` is one whole word of the space-separated `extensions`.
    static bool HasExtension(const char* extensions, const char* name);
    // The multitexture decision and entry points for a given extension string.
    static void LoadExtensions(const char* extensions);

    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;
};
