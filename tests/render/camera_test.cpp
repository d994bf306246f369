// camera_test.cpp — projections, the rotation-only and full views, the frustum the
// view leaves behind, the heading and the sound listener. Needs a headless OpenGL
// context and the recording sound device.
#include "render/GLCamera.h"
#include "render/GLObject.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class Point : public GLObject {
  public:
    void Draw(GLCamera&) override {}
};

class CameraTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gl = new GLTestContext(16, 16); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(gl->Valid()) << gl->Error(); }

    static void Matrix(GLenum which, float out[16]) { glGetFloatv(which, out); }

    // A camera at `eye` looking along `forward` with `up`; X completes the frame.
    static void Place(GLCamera& camera, M3Vector eye, M3Vector forward, M3Vector up) {
        camera.SetZAxis(forward);
        camera.SetYAxis(up);
        camera.SetXAxis(M3Vector::Cross(up, forward));
        camera.SetPosition(eye);
    }

    static GLTestContext* gl;
    RecordingSoundDevice sound;
};

GLTestContext* CameraTest::gl = nullptr;

TEST_F(CameraTest, PerspectiveKeepsItsParametersAcrossAResizeToHeightZero) {
    GLCamera camera;
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    camera.SetPerspective(45.0f, 4.0f / 3.0f, 0.5f, 3000.0f);
    EXPECT_EQ(camera.fov, 45.0f);
    EXPECT_EQ(camera.near, 0.5f);
    EXPECT_EQ(camera.far, 3000.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float modelview[16], projection[16], expected[16];
    Matrix(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 0.0f);
    Matrix(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 0.5, 3000.0);
    Matrix(GL_PROJECTION_MATRIX, expected);
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;

    // What the window does on a resize to 640 × 0: height counts as 1, the scene's
    // field of view and clipping distances stay.
    camera.SetPerspective(camera.fov, 640.0f / 1.0f, camera.near, camera.far);
    EXPECT_EQ(camera.fov, 45.0f);
    EXPECT_EQ(camera.near, 0.5f);
    EXPECT_EQ(camera.far, 3000.0f);
    Matrix(GL_PROJECTION_MATRIX, projection);
    for (float value : projection)
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(CameraTest, Ortho2DLeavesTheCameraAlone) {
    GLCamera camera;
    camera.SetPerspective(60.0f, 1.0f, 2.0f, 10.0f);
    camera.SetOrtho2D();
    float projection[16];
    Matrix(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 1.0f);
    EXPECT_FLOAT_EQ(projection[5], 1.0f);
    EXPECT_FLOAT_EQ(projection[10], -1.0f);
    EXPECT_FLOAT_EQ(projection[14], 0.0f);
    EXPECT_EQ(camera.near, 2.0f);
    EXPECT_EQ(camera.far, 10.0f);
}

TEST_F(CameraTest, ViewRotationHasNoTranslation) {
    GLCamera camera;
    Place(camera, {100, 50, -7}, {1, 0, 0}, {0, 1, 0});
    camera.ApplyViewRotation();
    float mv[16];
    Matrix(GL_MODELVIEW_MATRIX, mv);
    EXPECT_NEAR(mv[12], 0.0f, 1e-6);
    EXPECT_NEAR(mv[13], 0.0f, 1e-6);
    EXPECT_NEAR(mv[14], 0.0f, 1e-6);
    // The viewing direction +x lands on OpenGL's −z.
    EXPECT_NEAR(mv[2], -1.0f, 1e-6);
    EXPECT_TRUE(sound.calls.empty());
}

TEST_F(CameraTest, ApplyViewPlacesViewFrustumHeadingAndListener) {
    GLCamera camera;
    camera.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    // Looking along +x and 53° down.
    const M3Vector eye(1, 2, 3), forward(0.6f, -0.8f, 0), up(0.8f, 0.6f, 0);
    Place(camera, eye, forward, up);
    camera.ApplyView();

    float mv[16];
    Matrix(GL_MODELVIEW_MATRIX, mv);
    const M3Vector ahead = eye + forward * 10.0f;
    EXPECT_NEAR(mv[2] * ahead.x + mv[6] * ahead.y + mv[10] * ahead.z + mv[14], -10.0f, 1e-4);

    Point in, behind;
    in.SetPosition(ahead);
    behind.SetPosition(eye - forward * 10.0f);
    in.Clip(camera, nullptr);
    behind.Clip(camera, nullptr);
    EXPECT_FALSE(in.culled);
    EXPECT_EQ(in.distance, 9.0f); // 10 − near, truncated
    EXPECT_TRUE(behind.culled);

    EXPECT_NEAR(camera.heading.x, 1.0f, 1e-6);
    EXPECT_EQ(camera.heading.y, 0.0f);
    EXPECT_NEAR(camera.heading.z, 0.0f, 1e-6);

    // The first frame measures the listener's velocity from the origin.
    EXPECT_EQ(sound.Take(),
              std::vector<std::string>{
                  "SetListenerAttributes((1, 2, -3), (50, 100, -150), (0.6, -0.8, -0), (0.8, 0.6, -0))"});
    camera.Move({0, 0, 1});
    camera.ApplyView();
    EXPECT_EQ(sound.Take(),
              std::vector<std::string>{
                  "SetListenerAttributes((1, 2, -4), (0, 0, -50), (0.6, -0.8, -0), (0.8, 0.6, -0))"});
    EXPECT_EQ(camera.listenerPosition.z, -4.0f);
}

TEST_F(CameraTest, LookingStraightDownKeepsTheLastHeading) {
    GLCamera camera;
    camera.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    Place(camera, {0, 10, 0}, {0, 0, -1}, {0, 1, 0});
    camera.ApplyView();
    Place(camera, {0, 10, 0}, {0, -1, 0}, {0, 0, 1});
    camera.ApplyView();
    EXPECT_EQ(camera.heading.x, 0.0f);
    EXPECT_EQ(camera.heading.z, -1.0f);
}

} // namespace
