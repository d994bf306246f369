// GLParticle.h — one particle of an emitter: its age and where and how fast it was
// born; where it is now follows from these in closed form. Needs M3Vector.
#pragma once

#include "foundation/M3Vector.h"

struct GLParticle {
    float age = -1.0f;      // seconds; below 0 not yet born
    M3Vector birthPosition; // in the coordinates of the emitter's parent
    M3Vector birthVelocity; // units per second, same coordinates
};
