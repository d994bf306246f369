// light_test.cpp — a light's halo and the sun on a headless context: the flares drawn
// from a seeded generator, the flare axis and its brightness, the halo facing the
// viewer and hidden behind what stands in front, flares only while nothing covers
// the sun's centre pixel, no depth read without flares, and the OpenGL state left as
// found. Needs OpenGL (GLTestContext), GLU and the recording sound device.
#define GL_GLEXT_PROTOTYPES 1
#include "data/DRImage.h"
#include "render/GLCamera.h"
#include "render/GLRenderer.h"
#include "render/GLSunLight.h"
#include "render/GLTexture.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <GL/glext.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kWidth = 128, kHeight = 96;
const M3Vector kSunDirection(0.0f, 0.413793f, -0.910345f);

GLTexture* PlainTexture(unsigned char grey) {
    DRImage image(false, false, true);
    image.width = image.height = 4;
    image.pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 3));
    for (int i = 0; i < 4 * 4 * 3; ++i)
        image.pixels[i] = grey;
    return new GLTexture(&image, false);
}

struct Rgb {
    int r, g, b;
};

class LightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glViewport(0, 0, kWidth, kHeight);
        GLRenderer::SetDefaultState();
        camera.SetPerspective(60.0f, float(kWidth) / kHeight, 0.5f, 3000.0f);
    }

    // The camera at the origin looking along `forward` (never straight up), the view
    // loaded, the colour and depth buffers cleared to black and the far plane.
    void Look(M3Vector forward, M3Vector eye = M3Vector()) {
        forward.Normalize();
        M3Vector right = M3Vector::Cross(M3Vector(0, 1, 0), forward);
        right.Normalize();
        camera.SetXAxis(right);
        camera.SetYAxis(M3Vector::Cross(forward, right));
        camera.SetZAxis(forward);
        camera.SetPosition(eye);
        camera.ApplyView();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Window position of a world point under the current matrices.
    static M3Vector Project(M3Vector p) {
        double model[16], projection[16], x, y, z;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
        return M3Vector(float(x), float(y), float(z));
    }

    static Rgb Pixel(const std::vector<unsigned char>& pixels, int x, int y) {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // An opaque grey square across (x, y) = ±1 at depth z, facing the camera at the origin.
    static void Wall(float z) {
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.3f, 0.3f, 0.3f);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, z);
        glVertex3f(-1, 1, z);
        glVertex3f(1, 1, z);
        glVertex3f(1, -1, z);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }

    GLTestContext gl{kWidth, kHeight};
    RecordingSoundDevice sound;
    GLCamera camera;
};

TEST_F(LightTest, SunDrawsItsFlaresFromTheGenerator) {
    GLTexture* halo = PlainTexture(255);
    GLTexture* tiles = PlainTexture(255);
    std::srand(1234);
    GLSunLight sun(halo, 0.25f, kSunDirection, tiles, 7, 0.2f);
    EXPECT_EQ(halo->refCount, 1);
    EXPECT_EQ(tiles->refCount, 1);
    EXPECT_FLOAT_EQ(sun.haloSize, 250.0f);
    EXPECT_TRUE(sun.directional);
    EXPECT_NEAR(sun.direction.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(sun.direction.y / sun.direction.z, 0.413793f / -0.910345f, 1e-6f);
    EXPECT_TRUE(sun.transparent);
    EXPECT_EQ(sun.radius, 0.0f);

    // The same draws again: a size, then blue, green and red, per flare.
    std::srand(1234);
    ASSERT_NE(sun.flares, nullptr);
    for (int i = 0; i < 7; ++i) {
        const GLFlare& flare = sun.flares[i];
        const int r = std::rand();
        const float size = i % 2 ? (r % 64) / 256.0f + (7 - i) * 0.5f / 7 : (r % 256) / 256.0f + i * 0.5f / 7;
        const int blue = std::rand(), green = std::rand(), red = std::rand();
        EXPECT_FLOAT_EQ(flare.position, (2 * i + 2) / 7.0f) << i;
        EXPECT_FLOAT_EQ(flare.size, size) << i;
        EXPECT_FLOAT_EQ(flare.colour.b, 1.0f - (blue % 128) / 256.0f) << i;
        EXPECT_FLOAT_EQ(flare.colour.g, 1.0f - (green % 128) / 256.0f) << i;
        EXPECT_FLOAT_EQ(flare.colour.r, 1.0f - (red % 128) / 256.0f) << i;
        EXPECT_EQ(flare.colour.a, 1.0f);
        for (float channel : {flare.colour.r, flare.colour.g, flare.colour.b}) {
            EXPECT_GE(channel, 129.0f / 256.0f);
            EXPECT_LE(channel, 1.0f);
        }
    }
    EXPECT_FLOAT_EQ(sun.flares[6].position, 2.0f); // the sun's image mirrored through the centre

    GLSunLight bare(halo, 0.25f, kSunDirection, nullptr, 0, 0.2f);
    EXPECT_EQ(bare.flares, nullptr);
    EXPECT_EQ(halo->refCount, 2);
}

TEST_F(LightTest, FlareAxisRunsThroughTheViewCentreAndDimsWithTheAngle) {
    GLSunLight sun(PlainTexture(255), 0.25f, kSunDirection, PlainTexture(255), 7, 0.2f);
    camera.SetPosition(M3Vector(3, 4, 5));
    const struct {
        float degrees, brightness;
    } cases[] = {{0, 0.25f}, {60, 0.125f}, {30, 0.25f * std::cos(3.14159265f / 6)}};
    for (const auto& c : cases) {
        const float a = c.degrees * 3.14159265f / 180;
        sun.SetPosition(M3Vector(3, 4, 5) + M3Vector(std::sin(a), 0, std::cos(a)) * 1000);
        const GLSunLight::FlareAxis axis = sun.GetFlareAxis(camera);
        EXPECT_NEAR(axis.brightness, c.brightness, 1e-5f) << c.degrees;
        // The image lies on the flare plane, twice the near distance ahead, on the
        // ray towards the sun; the axis ends at the view centre.
        EXPECT_NEAR(axis.image.z - 5, 1.0f, 1e-4f) << c.degrees;
        EXPECT_NEAR(axis.image.x - 3, std::tan(a), 1e-3f) << c.degrees;
        const M3Vector centre = axis.image + axis.axis;
        EXPECT_NEAR(centre.x, 3, 1e-4f);
        EXPECT_NEAR(centre.y, 4, 1e-4f);
        EXPECT_NEAR(centre.z, 6, 1e-4f);
    }
}

TEST_F(LightTest, HaloFacesTheViewerAddsLightAndHidesBehindWhatIsInFront) {
    GLLight light(PlainTexture(255), 0.5f);
    light.colour = GLColor(0.5f, 0.25f, 1.0f, 1.0f);
    light.SetPosition(M3Vector(0, 0, 10));
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, 0.5f); // fog this thick would swallow the halo whole
    // From two sides the halo is the same square around the light's image.
    for (M3Vector eye : {M3Vector(0, 0, 0), M3Vector(10, 0, 10)}) {
        Look(M3Vector(0, 0, 10) - eye, eye);
        const M3Vector centre = Project(M3Vector(0, 0, 10));
        std::vector<FeedbackPolygon> quads = CapturePolygons([&] { light.Draw(camera); });
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const FeedbackPolygon& polygon : quads)
            for (const FeedbackVertex& v : polygon) {
                left = std::min(left, v.x), right = std::max(right, v.x);
                bottom = std::min(bottom, v.y), top = std::max(top, v.y);
                EXPECT_NEAR(v.z, centre.z, 1e-4f); // square to the line of sight
            }
        EXPECT_NEAR((left + right) / 2, centre.x, 0.01f);
        EXPECT_NEAR((bottom + top) / 2, centre.y, 0.01f);
        EXPECT_NEAR(top - bottom, right - left, 0.01f);

        // Added to what is there, in its own colour, without fog.
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLStateCheck state;
        light.Draw(camera);
        state.Expect("after the halo");
        const std::vector<unsigned char> pixels = ReadColour(kWidth, kHeight);
        const Rgb lit = Pixel(pixels, int(centre.x), int(centre.y));
        EXPECT_NEAR(lit.r, 64 + 128, 2);
        EXPECT_NEAR(lit.g, 64 + 64, 2);
        EXPECT_EQ(lit.b, 255);
        EXPECT_NEAR(Pixel(pixels, 2, 2).r, 64, 1);
    }
    glDisable(GL_FOG);

    // A wall between the camera and the light hides the halo, and the halo writes no
    // depth of its own.
    Look(M3Vector(0, 0, 1));
    Wall(5);
    float before = 0;
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &before);
    light.Draw(camera);
    const Rgb hidden = Pixel(ReadColour(kWidth, kHeight), kWidth / 2, kHeight / 2);
    EXPECT_NEAR(hidden.r, 77, 2);
    EXPECT_NEAR(hidden.b, 77, 2);
    float after = 0;
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &after);
    EXPECT_EQ(after, before);
}

// The sun as the world places it, drawn the world's way (last, under the view).
class SunTest : public LightTest {
  protected:
    void Place(GLSunLight& sun) {
        sun.active = true;
        sun.SetPosition(camera.GetPosition() + sun.direction * 1000);
        sun.Clip(camera, nullptr);
        ASSERT_FALSE(sun.culled);
    }
    // Brightness summed over the picture outside a disc around the sun's image.
    static long LightAwayFromTheSun(const M3Vector& image) {
        const std::vector<unsigned char> pixels = ReadColour(kWidth, kHeight);
        long sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float dx = x - image.x, dy = y - image.y;
                if (dx * dx + dy * dy < 12 * 12) continue;
                const Rgb p = Pixel(pixels, x, y);
                sum += p.r + p.g + p.b;
            }
        return sum;
    }
};

TEST_F(SunTest, FlaresShowOnlyWhileNothingCoversTheSunsCentre) {
    std::srand(99);
    GLSunLight sun(PlainTexture(255), 0.01f, kSunDirection, PlainTexture(255), 7, 0.2f);
    // Looking beside the sun, so that the chain crosses the view.
    M3Reference turn;
    turn.TurnY(0.3f);
    const M3Vector forward = turn.ToParent(kSunDirection);
    Look(forward);
    Place(sun);
    const M3Vector image = Project(sun.GetPosition());
    {
        GLStateCheck state;
        sun.Draw(camera);
        state.Expect("after the sun with flares");
    }
    SaveScreenshot("light_sun_flares.png", kWidth, kHeight);
    EXPECT_GT(LightAwayFromTheSun(image), 1000);
    // The flare mirrored through the centre lands on the opposite side of it.
    const Rgb opposite = Pixel(ReadColour(kWidth, kHeight), int(kWidth - image.x), int(kHeight - image.y));
    EXPECT_GT(opposite.r + opposite.g + opposite.b, 30);

    // A small black square in front of the sun: the halo could still shine round it,
    // but no flare is drawn.
    Look(forward);
    const M3Vector towards = sun.direction * 20, right = camera.GetXAxis(), up = camera.GetYAxis();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    for (const M3Vector& corner :
         {towards - right - up, towards + right - up, towards + right + up, towards - right + up})
        glVertex3f(corner.x, corner.y, corner.z);
    glEnd();
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    {
        GLStateCheck state;
        sun.Draw(camera);
        state.Expect("after the covered sun");
    }
    SaveScreenshot("light_sun_covered.png", kWidth, kHeight);
    EXPECT_EQ(LightAwayFromTheSun(image), 0);
}

TEST_F(SunTest, ReadsNoDepthWithoutFlares) {
    // A zero-sized pixel-pack buffer turns any read of the framebuffer into an error.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, 0, nullptr, GL_STREAM_READ);
    Look(kSunDirection);
    glGetError();

    GLSunLight dark(PlainTexture(255), 0.25f, kSunDirection, PlainTexture(255), 0, 0.2f);
    Place(dark);
    dark.Draw(camera);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLSunLight flaring(PlainTexture(255), 0.25f, kSunDirection, PlainTexture(255), 7, 0.2f);
    Place(flaring);
    flaring.Draw(camera);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // the probe sees a read

    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

TEST_F(SunTest, KeepsTheStateInTheMirroredPassAndWithFog) {
    GLSunLight sun(PlainTexture(255), 0.25f, kSunDirection, PlainTexture(255), 7, 0.2f);
    Look(kSunDirection);
    Place(sun);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, 0.01f);
    glPushMatrix();
    glScalef(1, -1, 1);
    glCullFace(GL_FRONT);
    camera.mirrored = true;
    GLStateCheck state;
    sun.Draw(camera);
    state.Expect("after the mirrored sun");
    camera.mirrored = false;
    glCullFace(GL_BACK);
    glPopMatrix();
    glDisable(GL_FOG);
}

} // namespace
