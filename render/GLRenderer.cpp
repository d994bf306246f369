// GLRenderer.cpp — process set-up, the OpenGL state and extension table, and the
// per-frame pass. Needs the platform layer for GL entry points and the swap interval.
#include "render/GLRenderer.h"

#include "platform/ProcessSetup.h"
#include "platform/Window.h"
#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "render/GLFrameProfile.h"
#include "render/GLWorld.h"

#include <GL/gl.h>
#include <cstring>
#include <string>

#ifndef GL_MAX_TEXTURE_UNITS_ARB
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#endif

namespace {
bool SwapIntervalEntry(int interval) {
    return SetSwapInterval(interval);
}

template <typename T> T Fetch(const char* name) {
    return reinterpret_cast<T>(GetGLProcAddress(name));
}
} // namespace

GLRenderer::GLRenderer() {
    SetUpProcess();
}

bool GLRenderer::HasExtension(const char* extensions, const char* name) {
    if (!extensions || !name || !*name) return false;
    const size_t length = std::strlen(name);
    for (const char* word = extensions; *word;) {
        while (*word == ' ')
            ++word;
        const char* end = word;
        while (*end && *end != ' ')
            ++end;
        if (size_t(end - word) == length && std::strncmp(word, name, length) == 0) return true;
        word = end;
    }
    return false;
}

void GLRenderer::LoadExtensions(const char* extensions) {
    GLExtensions& ext = glExtensions;
    ext.multitexture = false;
    ext.maxTextureUnits = 0;
    ext.glMultiTexCoord1fARB = nullptr;
    ext.glMultiTexCoord2fARB = nullptr;
    ext.glMultiTexCoord2fvARB = nullptr;
    ext.glMultiTexCoord3fARB = nullptr;
    ext.glMultiTexCoord4fARB = nullptr;
    ext.glActiveTextureARB = nullptr;
    ext.glClientActiveTextureARB = nullptr;
    if (!HasExtension(extensions, "GL_ARB_multitexture") ||
        !HasExtension(extensions, "GL_EXT_texture_env_add"))
        return;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &ext.maxTextureUnits);
    ext.glMultiTexCoord1fARB = Fetch<GLExtensions::MultiTexCoord1f>("glMultiTexCoord1fARB");
    ext.glMultiTexCoord2fARB = Fetch<GLExtensions::MultiTexCoord2f>("glMultiTexCoord2fARB");
    ext.glMultiTexCoord2fvARB = Fetch<GLExtensions::MultiTexCoord2fv>("glMultiTexCoord2fvARB");
    ext.glMultiTexCoord3fARB = Fetch<GLExtensions::MultiTexCoord3f>("glMultiTexCoord3fARB");
    ext.glMultiTexCoord4fARB = Fetch<GLExtensions::MultiTexCoord4f>("glMultiTexCoord4fARB");
    ext.glActiveTextureARB = Fetch<GLExtensions::ActiveTexture>("glActiveTextureARB");
    ext.glClientActiveTextureARB = Fetch<GLExtensions::ActiveTexture>("glClientActiveTextureARB");
    ext.multitexture = true;
}

bool GLRenderer::InitGL() {
    const char* reported = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string extensions = reported ? reported : "";
    LoadExtensions(extensions.c_str());

    // The swap interval counts as offered when the driver accepts one.
    glExtensions.wglSwapIntervalEXT = SetSwapInterval(vsync ? 1 : 0) ? &SwapIntervalEntry : nullptr;
    ApplyVSync();

    SetDefaultState();

    camera = new GLCamera;
    world = new GLWorld;
    return true;
}

void GLRenderer::SetDefaultState() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(128);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.0f);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void GLRenderer::ApplyVSync() {
    if (glExtensions.wglSwapIntervalEXT)
        glExtensions.wglSwapIntervalEXT(vsync ? 1 : 0);
    else
        vsync = true; // the driver's own behaviour counts as synchronised
}

void GLRenderer::KillGL() {
    delete world;
    world = nullptr;
    delete camera;
    camera = nullptr;
}

void GLRenderer::Render() {
    // Nothing draws into the stencil buffer; clearing it with the depth (to the value it
    // already holds) lets the driver fill both at once instead of keeping the stencil
    // bits of every pixel.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (world) world->Draw(camera);
    if (!HasOverlay()) return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    DrawOverlay();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    GLFrameProfile::Mark(GLFrameProfile::Overlays);
}
