// GLFlare.h — one lens flare of the sun: its colour, its place on the axis from the
// sun's image through the view centre, and its size. Needs GLColor.
#pragma once

#include "foundation/GLColor.h"

struct GLFlare {
    GLColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    float position = 0.0f; // 0 the sun's image, 1 the view centre, 2 the image mirrored through it
    float size = 0.0f;     // half the edge of the flare quad before the sun's flare scale
};
