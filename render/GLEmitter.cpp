// GLEmitter.cpp — staggered births, rebirth with the remainder of the age, the
// closed-form motion and the particle quads. Needs OpenGL, the frame clock and rand().
#include "render/GLEmitter.h"

#include "platform/FrameClock.h"
#include "render/GLCamera.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kPi = 3.14159265f;
}

GLEmitter::GLEmitter(int count, float lifetime, float radius, bool inheritMotion)
    : count(count > 0 ? count : 0), particles(new GLParticle[this->count]),
      emitterVelocity(inheritMotion ? new M3Vector : nullptr), lifetime(lifetime), lastTime(totalTime) {
    this->radius = radius;
    transparent = true;
    for (int i = 0; i < this->count; ++i)
        particles[i].age = -i * (lifetime / this->count);
}

GLEmitter::~GLEmitter() {
    if (texture) texture->Release();
    delete[] particles;
    delete emitterVelocity;
}

void GLEmitter::SetTexture(GLTexture* picture) {
    if (picture) picture->AddRef();
    if (texture) texture->Release();
    texture = picture;
}

void GLEmitter::Spawn(int index, float age, float inverseFrameTime) {
    if (index < 0 || index >= count) return;
    M3Vector v = baseVelocity;
    if (emitterVelocity) v += *emitterVelocity;
    v = GetXAxis() * v.x + GetYAxis() * v.y + GetZAxis() * v.z;
    const M3Vector here = GetPosition();
    const M3Vector birth = here + (lastPosition - here) * (age * inverseFrameTime);
    const int r1 = std::rand(), r2 = std::rand();
    const float theta = (r1 % 200 - 100) * 2.0f * kPi * 0.005f;
    const float phi = (r2 % 200 - 100) * kPi * 0.005f;
    v += M3Vector(std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)) * spread;
    GLParticle& particle = particles[index];
    particle.age = age;
    particle.birthPosition = birth;
    particle.birthVelocity = v;
}

M3Vector GLEmitter::Centre(const GLParticle& particle, float t) const {
    return particle.birthPosition + particle.birthVelocity * t + acceleration * (t * t / 2.0f) +
           jerk * (t * t * t / 6.0f);
}

void GLEmitter::Draw(GLCamera& camera) {
    const float now = totalTime;
    // A second draw in the same frame (the mirrored pass, then the direct one) sees no
    // time pass: its newborns start at the emitter and the measured velocity stands.
    const float dt = now > lastTime ? now - lastTime : 0.0f;
    const float k = dt > 0.0f ? 1.0f / dt : 0.0f;
    const M3Vector here = GetPosition();
    // Until a draw has seen the emitter, it has not moved: it may have been placed
    // anywhere since it was built. A later placement is no motion either: the stream
    // starts again there, still moving as it was.
    if (!drawn || placements != placedAs)
        lastPosition = here;
    else if (emitterVelocity && dt > 0.0f)
        *emitterVelocity = (here - lastPosition) * k;
    drawn = true;
    placedAs = placements;

    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    if (alphaBlended)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    if (texture)
        texture->Bind();
    else
        glDisable(GL_TEXTURE_2D);

    M3Vector right = camera.GetXAxis(), up = camera.GetYAxis();
    if (camera.mirrored) {
        // Drawn under the mirror, the quads must be mirrored too to face the camera.
        right.y = -right.y;
        up.y = -up.y;
    }
    for (int i = 0; lifetime > 0.0f && i < count; ++i) {
        GLParticle& particle = particles[i];
        const bool unborn = particle.age <= 0.0f;
        particle.age += dt;
        if (unborn && particle.age >= 0.0f) Spawn(i, particle.age, k);
        if (particle.age >= lifetime) {
            Spawn(i, std::fmod(particle.age, lifetime), k);
            continue;
        }
        if (particle.age < 0.0f) continue;
        const float t = particle.age;
        const float size = birthSize + sizeGrowth * t;
        const GLColor colour(birthColour.r + colourChange.r * t, birthColour.g + colourChange.g * t,
                             birthColour.b + colourChange.b * t, birthColour.a + colourChange.a * t);
        const M3Vector c = Centre(particle, t);
        const M3Vector R = right * size, U = up * size;
        glColor4fv(colour);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(c.x + R.x, c.y + R.y, c.z + R.z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(c.x + U.x, c.y + U.y, c.z + U.z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(c.x - U.x, c.y - U.y, c.z - U.z);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(c.x - R.x, c.y - R.y, c.z - R.z);
        glEnd();
    }

    lastTime = now;
    lastPosition = here;
    glPopAttrib();
    glPopMatrix();
}
