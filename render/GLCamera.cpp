// GLCamera.cpp — projections, the view matrix, and the sound listener that follows
// the camera. Needs a current OpenGL context, the frame clock and the sound device.
#include "render/GLCamera.h"

#include "platform/FrameClock.h"
#include "sound/SoundDevice.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>

void GLCamera::SetPerspective(float newFov, float aspect, float newNear, float newFar) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    fov = newFov;
    near = newNear;
    far = newFar;
    gluPerspective(newFov, aspect, newNear, newFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLCamera::SetOrtho2D() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLCamera::ApplyViewRotation() {
    const M3Vector z = GetZAxis();
    const M3Vector y = GetYAxis();
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 0.0, z.x, z.y, z.z, y.x, y.y, y.z);
}

void GLCamera::ApplyView() {
    const M3Vector e = GetPosition();
    const M3Vector z = GetZAxis();
    const M3Vector y = GetYAxis();
    glLoadIdentity();
    gluLookAt(e.x, e.y, e.z, e.x + z.x, e.y + z.y, e.z + z.z, y.x, y.y, y.z);
    Extract();

    // Looking straight up or down has no horizontal direction: keep the last heading.
    const float flat = z.x * z.x + z.z * z.z;
    if (flat > 0.0f) {
        const float k = 1.0f / std::sqrt(flat);
        heading = M3Vector(z.x * k, 0.0f, z.z * k);
    }

    // The sound system is left-handed: z is negated on the way in.
    const M3Vector listener(e.x, e.y, -e.z);
    const M3Vector velocity = (listener - listenerPosition) * frameRate;
    listenerPosition = listener;
    GetSoundDevice().SetListenerAttributes(listener, velocity, M3Vector(z.x, z.y, -z.z),
                                           M3Vector(y.x, y.y, -y.z));
}

bool GLCamera::HiddenByFog(float x, float y, float z, float radius) const {
    if (fogDepth <= 0.0f) return false;
    const float* plane = planes[Near];
    const float depth = plane[0] * x + plane[1] * y + plane[2] * z + plane[3] + near;
    return depth - radius > fogDepth;
}

void GLCamera::ReadFogDepth() {
    fogDepth = 0.0f;
    if (!glIsEnabled(GL_FOG)) return;
    // A fragment's colour moves from the fog's by at most the fog factor f: below
    // 1/510 it rounds to the fog colour.
    const float lnLimit = std::log(510.0f);
    GLint mode = GL_EXP;
    glGetIntegerv(GL_FOG_MODE, &mode);
    GLfloat density = 0.0f, end = 0.0f;
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_END, &end);
    if (mode == GL_EXP && density > 0.0f) fogDepth = lnLimit / density;             // f = e^(−dz)
    if (mode == GL_EXP2 && density > 0.0f) fogDepth = std::sqrt(lnLimit) / density; // e^(−(dz)²)
    if (mode == GL_LINEAR && end > 0.0f) fogDepth = end;
}

GLCamera::PixelSpan GLCamera::CurrentPixelSpan() {
    GLfloat projection[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    PixelSpan span;
    span.vertical = std::fabs(projection[5]) * float(viewport[3]) / 2.0f;
    span.larger = std::max(span.vertical, std::fabs(projection[0]) * float(viewport[2]) / 2.0f);
    span.parallel = projection[11] == 0.0f;
    return span;
}

void GLCamera::ReadPixelScale() {
    const PixelSpan span = CurrentPixelSpan();
    pixelScale = span.larger;
    parallel = span.parallel;
}
