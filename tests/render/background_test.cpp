// background_test.cpp — star fields and mirrored sky boxes on a headless OpenGL
// context: star counts per batch, clearing and overlaying, the state left behind,
// the lower half of the sky box mirroring the upper, black overlays adding nothing,
// and the archive's own sky and stars when the build made them. Saves background_*.png
// in the working folder. Needs OpenGL (GLTestContext) and GLU.
#include "data/DRZipFile.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLRenderer.h"
#include "render/GLStarfield.h"

#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <GL/glu.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;

// A picture whose colour is given per texel (s, t in 0 … 1, t = 0 on the top row).
GLTexture* Painted(int side, const std::function<void(float s, float t, unsigned char* rgb)>& paint) {
    DRImage image(false, false, true);
    image.width = image.height = side;
    image.pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(side) * side * 3));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            paint((x + 0.5f) / side, (y + 0.5f) / side, &image.pixels[(y * side + x) * 3]);
    return new GLTexture(&image, false);
}

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

Rgb PixelAt(const std::vector<unsigned char>& pixels, int x, int y) {
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 3];
    return {p[0], p[1], p[2]};
}

class BackgroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90, 1, 0.5, 3000);
        glMatrixMode(GL_MODELVIEW);
        GLRenderer::SetDefaultState();
    }

    // The rotation-only view looking along `forward`.
    static void Look(M3Vector forward, M3Vector up = {0, 1, 0}) {
        glLoadIdentity();
        gluLookAt(0, 0, 0, forward.x, forward.y, forward.z, up.x, up.y, up.z);
    }

    static void Fill(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The colour where the direction d appears in the current view.
    static Rgb Towards(M3Vector d) {
        double model[16], projection[16], x, y, z;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(d.x, d.y, d.z, model, projection, viewport, &x, &y, &z);
        return PixelAt(ReadColour(kSize, kSize), static_cast<int>(x), static_cast<int>(y));
    }

    static void ExpectStateLeft(bool fog) {
        EXPECT_EQ(glIsEnabled(GL_FOG), fog);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint value = 0;
        glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
        EXPECT_EQ(value, GL_TRUE);
        glGetIntegerv(GL_BLEND_SRC, &value);
        EXPECT_EQ(value, GL_SRC_ALPHA);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Five sky pictures: each face its own hue, darker towards the horizon (t = 1);
    // the top picture has a different colour in each quadrant.
    static std::unique_ptr<GLMirroredSkybox> TestSky(int blendSource = GL_ONE,
                                                     int blendDestination = GL_ONE) {
        GLTexture* faces[5];
        faces[0] = Painted(16, [](float s, float t, unsigned char* rgb) {
            rgb[0] = s < 0.5f ? 250 : 40, rgb[1] = t < 0.5f ? 250 : 40, rgb[2] = 120;
        });
        const unsigned char hues[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
        for (int f = 1; f < 5; ++f)
            faces[f] = Painted(16, [&](float, float t, unsigned char* rgb) {
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<unsigned char>(hues[f - 1][c] * (1.0f - 0.7f * t));
            });
        return std::make_unique<GLMirroredSkybox>(faces, blendSource, blendDestination);
    }

    GLTestContext gl{kSize, kSize};
};

TEST_F(BackgroundTest, StarBatchesLoseTheRemainder) {
    struct Case {
        int count, expected;
    };
    for (Case c : {Case{6000, 6000}, Case{7, 5}, Case{3, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.count);
        GLTexture* atlas = Painted(4, [](float, float, unsigned char* rgb) { rgb[0] = rgb[1] = rgb[2] = 0; });
        GLStarfield stars(10, c.count, atlas, 2);
        EXPECT_EQ(atlas->refCount, 1);
        // Feedback under a projection that holds the whole ball counts every point.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-11, 11, -11, 11, -11, 11);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<GLfloat> feedback(6000 * 4 + 16);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        glCallList(stars.listBase);
        const int values = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        int points = 0;
        for (int i = 0; i < values; i += 4) {
            ASSERT_EQ(feedback[i], GL_POINT_TOKEN);
            EXPECT_LE(std::sqrt(feedback[i + 1] * feedback[i + 1]), kSize); // inside the view
            ++points;
        }
        EXPECT_EQ(points, c.expected);
    }
}

TEST_F(BackgroundTest, StarFieldShowsStarsAndNebulaeAllAround) {
    std::srand(5);
    // Green atlas tiles with a black rim, so nebulae are told apart from white stars.
    GLTexture* atlas = Painted(64, [](float s, float t, unsigned char* rgb) {
        const float u = std::fmod(s * 4, 1.0f), v = std::fmod(t * 4, 1.0f);
        const bool inside = u > 0.2f && u < 0.8f && v > 0.2f && v < 0.8f;
        rgb[0] = rgb[2] = 0, rgb[1] = inside ? 200 : 0;
    });
    GLStarfield stars(50, 6000, atlas, 20);
    int white = 0, green = 0, red = 0;
    const M3Vector directions[6] = {{1, 0, 0},  {-1, 0, 0},     {0, 0, 1},
                                    {0, 0, -1}, {0, 1, 0.001f}, {0, -1, 0.001f}};
    for (bool fog : {false, true}) {
        fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
        for (const M3Vector& d : directions) {
            Fill(0.6f, 0, 0); // cleared away: this layer comes first
            glClearColor(0, 0, 0, 1);
            Look(d);
            GLStateCheck state;
            stars.Draw(false);
            state.Expect(fog ? "stars, fog on" : "stars");
            ExpectStateLeft(fog);
            if (!fog && d.z == 1) SaveScreenshot("background_stars.png", kSize, kSize);
            const std::vector<unsigned char> pixels = ReadColour(kSize, kSize);
            for (size_t i = 0; i < pixels.size(); i += 3) {
                const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
                if (r > 40 && r == g && g == b) ++white;
                if (g > 40 && r == 0 && b == 0) ++green;
                if (r > g) ++red;
            }
        }
    }
    glDisable(GL_FOG);
    EXPECT_GT(white, 200);
    EXPECT_GT(green, 200);
    EXPECT_EQ(red, 0);

    // Over an earlier layer nothing is cleared.
    Fill(0.6f, 0, 0);
    Look({0, 0, 1});
    GLStateCheck state;
    stars.Draw(true);
    state.Expect("stars over an earlier layer");
    const std::vector<unsigned char> over = ReadColour(kSize, kSize);
    int kept = 0;
    for (size_t i = 0; i < over.size(); i += 3)
        kept += over[i] >= 150 && over[i + 2] == 0;
    EXPECT_GT(kept, kSize * kSize / 3);
}

TEST_F(BackgroundTest, MirroredSkyBoxReflectsItsUpperHalf) {
    auto sky = TestSky();
    for (const M3Vector& d : {M3Vector(0, 0, 1), M3Vector(1, 0, 0), M3Vector(-0.6f, 0, -0.8f)}) {
        Fill(0, 0, 0);
        Look(d);
        GLStateCheck state;
        sky->Draw(false);
        state.Expect("sky box");
        ExpectStateLeft(false);
        if (d.z == 1) SaveScreenshot("background_sky.png", kSize, kSize);
        const std::vector<unsigned char> pixels = ReadColour(kSize, kSize);
        for (int y = 0; y < kSize / 2; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const Rgb upper = PixelAt(pixels, x, kSize - 1 - y), lower = PixelAt(pixels, x, y);
                ASSERT_NEAR(upper.r, lower.r, 3) << x << ", " << y;
                ASSERT_NEAR(upper.g, lower.g, 3) << x << ", " << y;
                ASSERT_NEAR(upper.b, lower.b, 3) << x << ", " << y;
            }
        }
    }
    // The side at z = +100 shows the third picture, bright above, darker at the horizon.
    Look({0, 0, 1});
    sky->Draw(false);
    const Rgb high = Towards({0, 90, 100}), horizon = Towards({0, 5, 100});
    EXPECT_GT(high.g, 200);
    EXPECT_EQ(high.r + high.b, 0);
    EXPECT_LT(horizon.g, high.g - 100);
    // The bottom shows the top picture as the top face does at the same (x, z).
    for (const M3Vector& at : {M3Vector(50, 0, 60), M3Vector(-50, 0, 60), M3Vector(50, 0, -60)}) {
        Look({0, 1, 0}, {0, 0, 1});
        sky->Draw(false);
        const Rgb top = Towards({at.x, 100, at.z});
        Look({0, -1, 0}, {0, 0, 1});
        sky->Draw(false);
        const Rgb bottom = Towards({at.x, -100, at.z});
        EXPECT_NEAR(top.r, bottom.r, 3);
        EXPECT_NEAR(top.g, bottom.g, 3);
        EXPECT_GT(top.Sum(), 150);
    }
}

TEST_F(BackgroundTest, SkyBoxBlendsOnlyOverAnEarlierLayer) {
    std::srand(9);
    GLTexture* atlas =
        Painted(16, [](float, float, unsigned char* rgb) { rgb[0] = 90, rgb[1] = 60, rgb[2] = 30; });
    GLStarfield stars(50, 3000, atlas, 20);
    auto sky = TestSky();
    Look({0.3f, 0.2f, 1});

    stars.Draw(false);
    const std::vector<unsigned char> alone = ReadColour(kSize, kSize);
    // Black and added, the sky contributes nothing.
    sky->colour = GLColor(0, 0, 0, 1);
    stars.Draw(false);
    glEnable(GL_FOG);
    GLStateCheck state;
    sky->Draw(true);
    state.Expect("sky box over an earlier layer, fog on");
    glDisable(GL_FOG);
    ExpectStateLeft(false);
    EXPECT_EQ(ReadColour(kSize, kSize), alone);

    // As the first layer its factors are ignored: what was there is painted over.
    sky->colour = GLColor(1, 1, 1, 1);
    Fill(0, 0, 0);
    sky->Draw(false);
    const std::vector<unsigned char> plain = ReadColour(kSize, kSize);
    Fill(0.5f, 0.5f, 0.5f);
    sky->Draw(false);
    EXPECT_EQ(ReadColour(kSize, kSize), plain);
    // Over the stars it adds to them.
    stars.Draw(false);
    sky->Draw(true);
    const std::vector<unsigned char> added = ReadColour(kSize, kSize);
    for (size_t i = 0; i < added.size(); ++i)
        ASSERT_GE(added[i], plain[i]);
    EXPECT_NE(added, plain);
}

// The archive's own pictures, placed as the scenes place them.
TEST_F(BackgroundTest, ArchiveSkyAndStars) {
    const char* runDir = std::getenv("BW_RUN_DIR");
    const std::string path = std::string(runDir ? runDir : ".") + "/Brakewater!.dat";
    std::unique_ptr<DRZipFile> archive;
    try {
        archive = std::make_unique<DRZipFile>(path.c_str());
    } catch (const Exception&) {
        GTEST_SKIP() << "no archive at " << path;
    }
    const char* names[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg", "SkyboxRight.jpg",
                            "SkyboxBack.jpg"};
    GLTexture* faces[5];
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<DRImage> picture(archive->LoadImage(names[i]));
        ASSERT_NE(picture, nullptr) << names[i];
        faces[i] = new GLTexture(picture.get(), false);
    }
    std::unique_ptr<DRImage> atlasPicture(archive->LoadImage("stars.jpg"));
    ASSERT_NE(atlasPicture, nullptr);
    GLStarfield stars(50, 6000, new GLTexture(atlasPicture.get(), false), 20);
    GLMirroredSkybox sky(faces, GL_ONE, GL_ONE);
    sky.frame.TurnY(3.14159f);

    const int wide = 4 * kSize;
    std::vector<unsigned char> panorama(static_cast<size_t>(wide) * kSize * 3 * 2);
    const M3Vector around[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i) {
            Look(around[i]);
            Fill(0, 0, 0); // as every frame begins
            if (row == 0) {
                sky.Draw(false);
            } else {
                sky.colour = GLColor(0.5f, 0.5f, 0.5f, 1); // halfway through the dawn
                stars.Draw(false);
                sky.Draw(true);
                sky.colour = GLColor(1, 1, 1, 1);
            }
            const std::vector<unsigned char> view = ReadColour(kSize, kSize);
            for (int y = 0; y < kSize; ++y)
                std::memcpy(&panorama[((static_cast<size_t>(row) * kSize + y) * wide + i * kSize) * 3],
                            &view[static_cast<size_t>(y) * kSize * 3], kSize * 3);
            if (row == 0) {
                // A day sky: blue above the horizon, and mirrored below it.
                const Rgb above = PixelAt(view, kSize / 2, kSize * 3 / 4),
                          below = PixelAt(view, kSize / 2, kSize - 1 - kSize * 3 / 4);
                EXPECT_GT(above.b, above.r);
                EXPECT_NEAR(above.b, below.b, 3);
            }
        }
    }
    PngPicture picture(wide, 2 * kSize, 2, 8);
    for (int y = 2 * kSize - 1; y >= 0; --y) {
        const int source = y < kSize ? y + kSize : y - kSize; // day on top
        picture.samples.insert(picture.samples.end(), panorama.begin() + static_cast<long>(source) * wide * 3,
                               panorama.begin() + static_cast<long>(source + 1) * wide * 3);
    }
    WriteFile("background_archive.png", EncodePng(picture));
}

} // namespace
