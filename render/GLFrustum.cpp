// GLFrustum.cpp — plane extraction from the combined projection × modelview matrix.
// Needs OpenGL for reading the current matrices.
#include "render/GLFrustum.h"

#include <GL/gl.h>
#include <cmath>

void GLFrustum::Extract() {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    Extract(projection, modelview);
}

void GLFrustum::Extract(const float p[16], const float m[16]) {
    float k[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int i = 0; i < 4; ++i)
                sum += p[4 * i + r] * m[4 * c + i];
            k[4 * c + r] = sum;
        }
    }
    // Row i of K is (k[i], k[4 + i], k[8 + i], k[12 + i]); each plane is row 3 ± another row.
    static const struct {
        int row;
        float sign;
    } rows[PlaneCount] = {{0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, -1.0f}, {2, 1.0f}};
    for (int n = 0; n < PlaneCount; ++n) {
        float* plane = planes[n];
        for (int j = 0; j < 4; ++j)
            plane[j] = k[4 * j + 3] + rows[n].sign * k[4 * j + rows[n].row];
        const float scale = 1.0f / std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int j = 0; j < 4; ++j)
            plane[j] *= scale;
    }
}
