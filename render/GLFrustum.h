// GLFrustum.h — the six planes of the view volume, read back from OpenGL's
// projection and modelview matrices for sphere culling. Needs a current context
// for Extract.
#pragma once

class GLFrustum {
  public:
    // Plane order in `planes`.
    enum { Right, Left, Bottom, Top, Far, Near, PlaneCount };

    float near = 0.0f;
    float far = 0.0f;
    // a, b, c, d per plane; (a, b, c) is unit length and points into the view, so
    // a·x + b·y + c·z + d is the signed distance of (x, y, z), positive inside.
    // Until the first Extract every plane accepts everything at distance 1: the first
    // frame's clip tests run before any view has been loaded.
    float planes[PlaneCount][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                   {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

    // Recompute `planes` from the current GL_PROJECTION and GL_MODELVIEW matrices.
    void Extract();
    // The same from matrices given in OpenGL's column-major order.
    void Extract(const float projection[16], const float modelview[16]);
};
