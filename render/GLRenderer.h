// GLRenderer.h — the root of the application object: display settings, the one world
// and camera all scenes share, process-wide numeric set-up, the OpenGL state and
// extension set-up after a context is made current, and the per-frame pass (world,
// then 2D overlays). Needs a current OpenGL context for InitGL, Render and ApplyVSync.
//
// The OpenGL state between drawables. SetDefaultState establishes it; every drawable
// of the world (objects, backgrounds, the water, lights and the sun) may assume it when
// it is called and leaves it so when it returns, whatever it changes in between:
// - depth test on with GL_LEQUAL, depth writes on; stencil test off;
// - blending off with GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA as the blend function;
//   alpha test off with GL_GREATER 0 as the alpha function;
// - lighting on, GL_COLOR_MATERIAL off, the light model's ambient colour and the light
//   units as the world set them; the current colour, normal and material are not
//   part of the state: set them before use;
// - face culling on, front faces GL_CCW; the culled face is GL_BACK, or GL_FRONT in the
//   world's mirrored pass: leave it as found;
// - texture unit 0 active (also for client arrays), GL_TEXTURE_2D on there with the
//   GL_MODULATE environment and texture generation off; every other unit with
//   texturing off and the GL_MODULATE environment; which texture is bound is not part
//   of the state: bind before use;
// - the texture matrix of every unit is the identity;
// - matrix mode GL_MODELVIEW; the modelview and projection matrices and the depth of
//   every matrix stack as found (push what you change, pop it again);
// - no client arrays enabled; no user clip plane enabled;
// - fog on or off, with its mode, colour and density, as the scene set it: a drawable
//   that switches it off switches it on again.
// A drawable sets what it needs on top of this and gives back what it found, best with
// glPushAttrib/glPopAttrib (the attribute stack depth is as found) rather than by
// setting what it takes the defaults to be. tests/support/GLStateCheck.h checks it.
#pragma once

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

    // Sets up the process (SetUpProcess: the floating-point mask, the allocator's
    // tuning, the seed of rand()).
    GLRenderer();
    virtual void DrawOverlay() {}
    virtual GLFont* GetFont() { return nullptr; }
    virtual bool HasOverlay() { return false; }
    virtual ~GLRenderer() = default;

    // Extensions, the OpenGL state, camera and world; always true.
    bool InitGL();
    // The OpenGL state InitGL sets: the state every drawable starts from and returns to.
    static void SetDefaultState();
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
