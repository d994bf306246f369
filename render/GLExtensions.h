// GLExtensions.h — the process-wide table of OpenGL extensions the engine uses:
// multitexturing (with texture-add) for terrain and meshes, and swap-interval control.
// Filled by GLRenderer::InitGL while a rendering context is current; test
// `glExtensions.multitexture` before calling any of the multitexture entry points.
#pragma once

#include <GL/gl.h>

struct GLExtensions {
    using MultiTexCoord1f = void(APIENTRY*)(GLenum target, GLfloat s);
    using MultiTexCoord2f = void(APIENTRY*)(GLenum target, GLfloat s, GLfloat t);
    using MultiTexCoord2fv = void(APIENTRY*)(GLenum target, const GLfloat* v);
    using MultiTexCoord3f = void(APIENTRY*)(GLenum target, GLfloat s, GLfloat t, GLfloat r);
    using MultiTexCoord4f = void(APIENTRY*)(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q);
    using ActiveTexture = void(APIENTRY*)(GLenum texture);
    using SwapInterval = bool (*)(int interval);

    bool multitexture = false; // both multitexture and texture-add are offered
    GLint maxTextureUnits = 0; // read only when multitexture is available

    MultiTexCoord1f glMultiTexCoord1fARB = nullptr;
    MultiTexCoord2f glMultiTexCoord2fARB = nullptr;
    MultiTexCoord2fv glMultiTexCoord2fvARB = nullptr;
    MultiTexCoord3f glMultiTexCoord3fARB = nullptr;
    MultiTexCoord4f glMultiTexCoord4fARB = nullptr;
    ActiveTexture glActiveTextureARB = nullptr;
    ActiveTexture glClientActiveTextureARB = nullptr;
    // Sets the swap interval of the current context; null when the driver cannot.
    SwapInterval wglSwapIntervalEXT = nullptr;
};

extern GLExtensions glExtensions;
