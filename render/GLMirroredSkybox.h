// GLMirroredSkybox.h — a sky box of five pictures (top, then the sides at x = +100,
// z = +100, x = −100, z = −100) whose lower half repeats the upper half mirrored at
// the horizon, so that a sea below reflects the sky. Needs GLSkybox and a current
// OpenGL context when built.
#pragma once

#include "render/GLSkybox.h"

class GLMirroredSkybox : public GLSkybox {
  public:
    // Holds the five textures and compiles the five lists.
    GLMirroredSkybox(GLTexture** textures, int blendSource, int blendDestination);
};
