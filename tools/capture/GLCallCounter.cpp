// GLCallCounter.cpp — the wrapped OpenGL calls: each adds to the frame profile's
// counts and calls the driver's own function (__real_…, the linker's --wrap).
#include "tools/capture/GLCallCounter.h"

#include "render/GLExtensions.h"
#include "render/GLFrameProfile.h"

#include <GL/gl.h>

namespace {

void State() {
    GLFrameProfile::Add(GLFrameProfile::StateChanges);
}

GLExtensions::ActiveTexture driverActiveTexture = nullptr;

void APIENTRY CountedActiveTexture(GLenum unit) {
    State();
    driverActiveTexture(unit);
}

} // namespace

void GLCallCounter::CountExtensionCalls() {
    if (!glExtensions.glActiveTextureARB || glExtensions.glActiveTextureARB == &CountedActiveTexture) return;
    driverActiveTexture = glExtensions.glActiveTextureARB;
    glExtensions.glActiveTextureARB = &CountedActiveTexture;
}

// Each wrapped call: its declaration as the driver's, then the counting version.
#define BW_COUNTED(kind, name, params, args)                                                                 \
    extern "C" void __real_##name params;                                                                    \
    extern "C" void __wrap_##name params;                                                                    \
    extern "C" void __wrap_##name params {                                                                   \
        kind;                                                                                                \
        __real_##name args;                                                                                  \
    }

BW_COUNTED(State(), glEnable, (GLenum cap), (cap))
BW_COUNTED(State(), glDisable, (GLenum cap), (cap))
BW_COUNTED(State(), glBlendFunc, (GLenum s, GLenum d), (s, d))
BW_COUNTED(State(), glDepthMask, (GLboolean flag), (flag))
BW_COUNTED(State(), glDepthFunc, (GLenum f), (f))
BW_COUNTED(State(), glDepthRange, (GLclampd n, GLclampd f), (n, f))
BW_COUNTED(State(), glAlphaFunc, (GLenum f, GLclampf r), (f, r))
BW_COUNTED(State(), glCullFace, (GLenum mode), (mode))
BW_COUNTED(State(), glFrontFace, (GLenum mode), (mode))
BW_COUNTED(State(), glShadeModel, (GLenum mode), (mode))
BW_COUNTED(State(), glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
BW_COUNTED(State(), glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
BW_COUNTED(State(), glTexEnvi, (GLenum t, GLenum p, GLint v), (t, p, v))
BW_COUNTED(State(), glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
BW_COUNTED(State(), glTexGeni, (GLenum c, GLenum p, GLint v), (c, p, v))
BW_COUNTED(State(), glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
BW_COUNTED(State(), glPushAttrib, (GLbitfield mask), (mask))
BW_COUNTED(State(), glPopAttrib, (void), ())
BW_COUNTED(State(), glMaterialf, (GLenum f, GLenum p, GLfloat v), (f, p, v))
BW_COUNTED(State(), glMaterialfv, (GLenum f, GLenum p, const GLfloat* v), (f, p, v))
BW_COUNTED(State(), glLightf, (GLenum l, GLenum p, GLfloat v), (l, p, v))
BW_COUNTED(State(), glLighti, (GLenum l, GLenum p, GLint v), (l, p, v))
BW_COUNTED(State(), glLightfv, (GLenum l, GLenum p, const GLfloat* v), (l, p, v))
BW_COUNTED(State(), glLightModeli, (GLenum p, GLint v), (p, v))
BW_COUNTED(State(), glLightModelfv, (GLenum p, const GLfloat* v), (p, v))
BW_COUNTED(State(), glFogf, (GLenum p, GLfloat v), (p, v))
BW_COUNTED(State(), glFogi, (GLenum p, GLint v), (p, v))
BW_COUNTED(State(), glFogfv, (GLenum p, const GLfloat* v), (p, v))
BW_COUNTED(State(), glClipPlane, (GLenum p, const GLdouble* e), (p, e))
BW_COUNTED(GLFrameProfile::Add(GLFrameProfile::TextureBinds), glBindTexture, (GLenum t, GLuint n), (t, n))
BW_COUNTED(GLFrameProfile::Add(GLFrameProfile::PixelsRead, double(w) * double(h)), glReadPixels,
           (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, GLvoid* p), (x, y, w, h, f, t, p))
