// frustum_test.cpp — Extract against planes worked out by hand for known projections
// and views, read back from a real headless OpenGL context.
#include "render/GLFrustum.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

const float r2 = 1.0f / std::sqrt(2.0f);

struct FrustumCase {
    const char* what;
    std::function<void()> projection, view;
    float planes[6][4]; // right, left, bottom, top, far, near
};

TEST(FrustumExtract, PlanesInWorldCoordinatesPointInwardAndAreNormalised) {
    GLTestContext gl;
    ASSERT_TRUE(gl.Valid());
    const FrustumCase cases[] = {
        {"90° perspective, eye at (10, 0, 0) looking down −z",
         [] { glFrustum(-1, 1, -1, 1, 1, 100); },
         [] { glTranslatef(-10, 0, 0); },
         {{-r2, 0, -r2, 10 * r2},
          {r2, 0, -r2, -10 * r2},
          {0, r2, -r2, 0},
          {0, -r2, -r2, 0},
          {0, 0, 1, 100},
          {0, 0, -1, -1}}},
        {"orthographic box, eye at (0, 0, 5)",
         [] { glOrtho(-2, 2, -1, 1, 0.5, 20); },
         [] { glTranslatef(0, 0, -5); },
         {{-1, 0, 0, 2}, {1, 0, 0, 2}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 15}, {0, 0, -1, 4.5f}}},
        {"90° perspective turned to look down +x",
         [] { glFrustum(-1, 1, -1, 1, 1, 100); },
         [] { glRotatef(90, 0, 1, 0); },
         {{r2, 0, -r2, 0}, {r2, 0, r2, 0}, {r2, r2, 0, 0}, {r2, -r2, 0, 0}, {-1, 0, 0, 100}, {1, 0, 0, -1}}},
    };
    for (const FrustumCase& c : cases) {
        SCOPED_TRACE(c.what);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        c.projection();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        c.view();
        GLFrustum frustum;
        frustum.Extract();
        for (int n = 0; n < 6; ++n)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(frustum.planes[n][j], c.planes[n][j], 2e-6 * (1 + std::fabs(c.planes[n][j])))
                    << "plane " << n << " value " << j;
    }
}

TEST(FrustumExtract, BeforeAnyExtractEveryPointIsInsideAtDistanceOne) {
    GLFrustum frustum;
    EXPECT_EQ(frustum.near, 0.0f);
    EXPECT_EQ(frustum.far, 0.0f);
    for (const auto& plane : frustum.planes) {
        const float s = plane[0] * 1e6f + plane[1] * -3.0f + plane[2] * 42.0f + plane[3];
        EXPECT_EQ(s, 1.0f);
    }
}

} // namespace
