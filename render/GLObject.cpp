// GLObject.cpp — the bounding-sphere frustum test shared by every drawable.
// Needs GLCamera for the planes and the mirrored flag.
#include "render/GLObject.h"

#include "render/GLCamera.h"

#include <cmath>

bool GLObject::IsOutside(const GLCamera& camera, float x, float y, float z) {
    bool outside = false;
    // Right, left, bottom, top and far: the first plane that rejects ends the test.
    for (int n = GLFrustum::Right; n <= GLFrustum::Far; ++n) {
        const float* plane = camera.planes[n];
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] <= -radius) {
            outside = true;
            break;
        }
    }
    // The near plane always runs: its distance is the object's depth key.
    const float* plane = camera.planes[GLFrustum::Near];
    distance = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
    if (distance <= -radius) outside = true;
    return outside;
}

GLObject::AboveWater GLObject::StandsAboveWater(const M3Matrix* parent) {
    float y = m[13];
    if (parent) {
        const float* p = parent->m;
        y = p[1] * m[12] + p[5] * m[13] + p[9] * m[14] + p[13];
    }
    return y - radius > 0.0f ? AboveWater::Everything : AboveWater::Nothing;
}

void GLObject::Clip(GLCamera& camera, const M3Matrix* parent) {
    float x = m[12], y = m[13], z = m[14];
    if (parent) {
        const float* p = parent->m;
        const float px = p[0] * x + p[4] * y + p[8] * z + p[12];
        const float py = p[1] * x + p[5] * y + p[9] * z + p[13];
        const float pz = p[2] * x + p[6] * y + p[10] * z + p[14];
        x = px;
        y = py;
        z = pz;
    }
    culled = IsOutside(camera, x, y, z);
    // While the world draws the reflection, an object may be seen only as its mirror
    // image below the water.
    if (culled && camera.mirrored) culled = IsOutside(camera, x, -y, z);
    // Whole numbers make many keys tie, so the sort leaves near-equal objects alone.
    distance = std::fabs(std::trunc(distance));
}
