// GLBackground.h — base of what the world draws behind everything (before any object,
// or after the solid ones when every layer fills only empty pixels), under a
// rotation-only view: a frame that turns the layer, a colour that
// scales its brightness, and the blend factors used when it lies over an earlier
// layer. Needs the foundation math and OpenGL; the kinds of background derive from it.
#pragma once

#include "foundation/GLColor.h"
#include "foundation/M3Reference.h"

#include <GL/gl.h>

class GLBackground {
  public:
    M3Reference frame; // relative to the rotation-only view; identity at first
    GLColor colour;    // the draw takes its brightness from red, green and blue
    int blendSource;   // OpenGL blend factors for drawing over an earlier layer
    int blendDestination;

    GLBackground(float red, float green, float blue, float alpha, int blendSource, int blendDestination)
        : colour(red, green, blue, alpha), blendSource(blendSource), blendDestination(blendDestination) {}
    virtual ~GLBackground() = default;
    GLBackground(const GLBackground&) = delete;
    GLBackground& operator=(const GLBackground&) = delete;

    // overlay is false for the world's first layer (which may clear the colour
    // buffer) and true for every later one.
    virtual void Draw(bool overlay) = 0;
    // Whether the layer colours only pixels still at the depth buffer's far value and
    // clears nothing: the world may then draw it after the solid objects, and it fills
    // only the pixels they left.
    virtual bool FillsOnlyEmptyPixels() const { return false; }

    // Multiplies the modelview matrix by the layer's frame; callers push and pop.
    void ApplyFrame() const { glMultMatrixf(frame.m); }
};
