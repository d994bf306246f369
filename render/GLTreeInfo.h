// GLTreeInfo.h — one tree of a tree stand: a sprite with its own sway phase.
// Needs GLBillboardInfo.
#pragma once

#include "render/GLBillboardInfo.h"

class GLTreeInfo : public GLBillboardInfo {
  public:
    float phase = 0.0f; // seconds added to the clock before the sway is worked out

    using GLBillboardInfo::GLBillboardInfo;
};
