// GLColor.h — an RGBA colour of four floats, laid out to be passed to glColor4fv,
// glMaterialfv and glLightfv as it is.
#pragma once

class GLColor {
public:
    float r, g, b, a;

    GLColor() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    GLColor(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    const float* Get() const { return &r; }
    operator const float*() const { return &r; }
};
static_assert(sizeof(GLColor) == 4 * sizeof(float), "GLColor must be four packed floats");
