// GLEmitter.h — a drawable stream of a fixed number of particles (fire, smoke) from
// the emitter's position. Each particle lives for the lifetime and is born again at
// the emitter; its place, size and colour follow from its age under constant jerk.
// Drawing advances the particles by the frame clock. Needs GLObject, GLParticle,
// GLTexture, the frame clock and rand(); a current OpenGL context when drawn.
#pragma once

#include "foundation/GLColor.h"
#include "foundation/M3Vector.h"
#include "render/GLObject.h"
#include "render/GLParticle.h"
#include "render/GLTexture.h"

class GLEmitter : public GLObject {
  public:
    int count;                    // number of particles
    GLParticle* particles;        // count records, owned
    GLTexture* texture = nullptr; // the particle picture, held with a reference
    bool alphaBlended = false;    // blend by the picture's alpha; else additively
    M3Vector* emitterVelocity;    // owned; measured each draw when inheriting motion, else null
    M3Vector baseVelocity;        // birth velocity in the emitter's own axes
    float spread = 0.0f;          // length of the random part of the birth velocity
    float birthSize = 0.0f;       // half-diagonal of a particle at age 0
    float sizeGrowth = 0.0f;      // added to the size per second of age
    GLColor birthColour{0.0f, 0.0f, 0.0f, 1.0f};
    GLColor colourChange{0.0f, 0.0f, 0.0f, 1.0f}; // added per second of age, all four channels
    M3Vector acceleration;                        // at age 0
    M3Vector jerk;                                // change of the acceleration per second
    float lifetime;                               // seconds
    float lastTime;                               // the clock's total time at the previous draw
    M3Vector lastPosition;                        // the emitter's position at the previous draw

    // Particle i waits i × lifetime / count seconds to be born, so the stream reaches
    // its full count after one lifetime. Drawn with the transparent objects.
    GLEmitter(int count, float lifetime, float radius, bool inheritMotion);
    ~GLEmitter() override;

    // Releases the present texture and takes a reference on the new one.
    void SetTexture(GLTexture* picture);
    // A new birth for particle `index`, already `age` seconds old: placed where the
    // emitter was that long ago along the last frame's path (inverseFrameTime is one
    // over that frame's length; 0 places it at the emitter), moving with the base
    // velocity (plus the emitter's own), turned by the emitter's axes, plus a random
    // direction of length spread.
    void Spawn(int index, float age, float inverseFrameTime);
    // Where a particle is at age t.
    M3Vector Centre(const GLParticle& particle, float t) const;

    // Advances every particle by the time since the previous draw and draws the living
    // ones as squares standing on a corner, facing the camera.
    void Draw(GLCamera& camera) override;

    GLEmitter(const GLEmitter&) = delete;
    GLEmitter& operator=(const GLEmitter&) = delete;

  private:
    bool drawn = false;    // a draw has measured the emitter's position
    unsigned placedAs = 0; // the placements count that draw saw
};
