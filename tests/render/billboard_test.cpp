// billboard_test.cpp — billboard sets and tree stands on a headless context: atlas
// tiles and their mirrored form, sprites turned to the camera from any side, drawing
// far to near, the sway of the tops, the clipping radius, blending and depth writes,
// planting a forest on an island, and the OpenGL state left as found.
// Needs OpenGL (GLTestContext), GLU, the frame clock and the recording sound device.
#include "data/DRImage.h"
#include "render/GLBillboards.h"
#include "render/GLCamera.h"
#include "render/GLRenderer.h"
#include "render/GLTrees.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kWidth = 128, kHeight = 96;

// An 8 × 8 pixel RGBA picture: the left half transparent, the right half opaque red.
GLTexture* HalfTransparentTexture() {
    DRImage image(true, false, true);
    image.width = image.height = 8;
    image.pixels = static_cast<unsigned char*>(std::calloc(8 * 8 * 4, 1));
    for (int row = 0; row < 8; ++row)
        for (int column = 4; column < 8; ++column) {
            unsigned char* pixel = image.pixels + (row * 8 + column) * 4;
            pixel[0] = 255;
            pixel[3] = 255;
        }
    return new GLTexture(&image, false);
}

GLMaterial* TexturedMaterial(GLTexture* texture) {
    auto* material = new GLMaterial;
    material->ambient = material->diffuse = GLColor(1, 1, 1, 1);
    material->texture = texture ? texture->AddRef() : nullptr;
    return material;
}

DRImage* GreyPicture(int side, const std::function<int(int, int)>& pixel) {
    auto* image = new DRImage(false, true, true);
    image->width = image->height = side;
    image->pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(side) * side));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            image->pixels[r * side + c] = static_cast<unsigned char>(pixel(r, c));
    return image;
}

struct Corner {
    float x, y, s, t;
};

class BillboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glViewport(0, 0, kWidth, kHeight);
        GLRenderer::SetDefaultState();
        camera.SetPerspective(60.0f, float(kWidth) / kHeight, 0.5f, 3000.0f);
        savedTime = totalTime;
    }
    void TearDown() override { totalTime = savedTime; }

    // The camera at `eye` looking horizontally at `target`, the view loaded and the
    // buffers cleared.
    void Look(M3Vector eye, M3Vector target) {
        M3Vector forward = target - eye;
        forward.y = 0;
        forward.Normalize();
        M3Vector left = M3Vector::Cross(M3Vector(0, 1, 0), forward);
        camera.SetXAxis(left);
        camera.SetYAxis(M3Vector(0, 1, 0));
        camera.SetZAxis(forward);
        camera.SetPosition(eye);
        camera.ApplyView();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The four corners of each sprite drawn, in drawing order, as window positions.
    std::vector<std::vector<Corner>> Sprites(GLObject& set) {
        std::vector<std::vector<Corner>> sprites;
        std::vector<Corner> corners;
        for (const FeedbackPolygon& polygon : CapturePolygons([&] { set.Draw(camera); })) {
            // Quads arrive as two triangles; their distinct corners make the sprite.
            for (const FeedbackVertex& v : polygon) {
                const bool known = std::any_of(corners.begin(), corners.end(), [&](const Corner& c) {
                    return std::fabs(c.x - v.x) < 1e-3f && std::fabs(c.y - v.y) < 1e-3f;
                });
                if (!known) corners.push_back({v.x, v.y, v.s, v.t});
            }
            if (corners.size() == 4) {
                sprites.push_back(corners);
                corners.clear();
            }
        }
        EXPECT_TRUE(corners.empty());
        return sprites;
    }

    GLTestContext gl{kWidth, kHeight};
    RecordingSoundDevice sound;
    GLCamera camera;
    float savedTime = 0;
};

TEST_F(BillboardTest, ShowsItsAtlasTileAndTheTileMirrored) {
    GLBillboards set(4, 2, TexturedMaterial(HalfTransparentTexture()));
    set.AddBillboard(0, 0, 0, 2, 2, 3, false, 0);
    Look(M3Vector(0, 0, -10), M3Vector());
    for (bool mirrored : {false, true}) {
        set.billboards.items[0]->mirrored = mirrored;
        const std::vector<std::vector<Corner>> sprites = Sprites(set);
        ASSERT_EQ(sprites.size(), 1u);
        for (const Corner& c : sprites[0]) {
            // The camera's X axis points to the left of the picture: the corners at
            // position − R stand on the right.
            const bool minusR = c.x > kWidth / 2.0f, top = c.y > kHeight / 2.0f;
            EXPECT_FLOAT_EQ(c.s, minusR != mirrored ? 0.5f : 1.0f) << mirrored;
            EXPECT_FLOAT_EQ(c.t, top ? 0.5f : 1.0f) << mirrored;
        }
    }
}

TEST_F(BillboardTest, SpritesFaceTheCameraFromEverySide) {
    GLBillboards set(4, 2, nullptr);
    set.AddBillboard(0, 1, 0, 4, 2, 0, false, 0);
    set.SetPosition(M3Vector(10, 0, 20));
    set.TurnY(0.7f); // the set's own axes are turned; its sprites still face the camera
    const M3Vector centre = set.ToParent(M3Vector(0, 1, 0));
    for (float angle : {0.0f, 1.0f, 2.5f, 4.0f}) {
        Look(centre + M3Vector(std::sin(angle), 0, std::cos(angle)) * 12, centre);
        const std::vector<std::vector<Corner>> sprites = Sprites(set);
        ASSERT_EQ(sprites.size(), 1u);
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const Corner& c : sprites[0]) {
            left = std::min(left, c.x), right = std::max(right, c.x);
            bottom = std::min(bottom, c.y), top = std::max(top, c.y);
        }
        // Centred, upright, as wide as 4 units and as high as 2 units seen from 12 away.
        const float scale = kHeight / 2.0f / std::tan(3.14159265f / 6) / 12;
        EXPECT_NEAR((left + right) / 2, kWidth / 2.0f, 0.05f) << angle;
        EXPECT_NEAR((bottom + top) / 2, kHeight / 2.0f, 0.05f) << angle;
        EXPECT_NEAR(right - left, 4 * scale, 0.05f) << angle;
        EXPECT_NEAR(top - bottom, 2 * scale, 0.05f) << angle;
    }
}

TEST_F(BillboardTest, DrawsTheFarthestSpriteFirst) {
    GLBillboards set(1, 1, nullptr);
    set.AddBillboard(0, 0, 5, 1, 1, 0, false, 0);
    set.AddBillboard(0, 0, 40, 1, 1, 0, false, 0);
    set.AddBillboard(0, 0, 15, 1, 1, 0, false, 0);
    set.AddBillboard(0, 0, 25, 1, 1, 0, false, 0);
    EXPECT_EQ(set.billboards.count, 4);
    Look(M3Vector(0, 0, -10), M3Vector(0, 0, 0));
    const std::vector<std::vector<Corner>> sprites = Sprites(set);
    ASSERT_EQ(sprites.size(), 4u);
    float previous = 0;
    for (const std::vector<Corner>& sprite : sprites) {
        float left = 1e9f, right = -1e9f;
        for (const Corner& c : sprite)
            left = std::min(left, c.x), right = std::max(right, c.x);
        EXPECT_GT(right - left, previous); // each sprite nearer, so larger, than the one before
        previous = right - left;
    }
    EXPECT_FLOAT_EQ(set.billboards.items[0]->z, 40);
    EXPECT_FLOAT_EQ(set.billboards.items[0]->distanceKey, 50 * 50);
    EXPECT_FLOAT_EQ(set.billboards.items[3]->z, 5);
}

TEST_F(BillboardTest, TreeTopsSwayInASawtooth) {
    const float k = 0.667f;
    const struct {
        float e, lean;
    } cases[] = {{0, 0}, {k / 2, 0.05f}, {k, 0.1f}, {(k + 1) / 2, 0.05f}, {0.999f, 0.1f * 0.001f / (1 - k)}};
    for (const auto& c : cases) {
        EXPECT_NEAR(GLTrees::Sway(c.e * 2, 2, 0.1f), c.lean, 1e-5f) << c.e;
        EXPECT_NEAR(GLTrees::Sway(c.e * 2 + 6, 2, 0.1f), c.lean, 1e-5f) << c.e; // every period alike
    }
    EXPECT_EQ(GLTrees::Sway(1.3f, 0, 0.1f), 0.0f);

    // Drawn: the top corners move by lean × the half width along R; the feet stay.
    for (float period : {2.0f, 0.0f}) {
        GLTrees trees(4, 2, nullptr, period, 0.1f);
        trees.AddTree(0, 0, 0, 4, 4, 0, false, 0);
        trees.billboards.items[0]->phase = 0.25f;
        Look(M3Vector(0, 0, -10), M3Vector());
        const float scale = kHeight / 2.0f / std::tan(3.14159265f / 6) / 10;
        for (float e : {0.0f, k, (k + 1) / 2}) {
            totalTime = e * 2 - 0.25f + 20; // the tree's phase added gives e
            float feet[2], tops[2];
            int nFeet = 0, nTops = 0;
            const std::vector<std::vector<Corner>> sprites = Sprites(trees);
            ASSERT_EQ(sprites.size(), 1u);
            for (const Corner& c : sprites[0])
                (c.y < kHeight / 2.0f ? feet[nFeet++] : tops[nTops++]) = c.x;
            ASSERT_EQ(nFeet, 2);
            ASSERT_EQ(nTops, 2);
            const float lean = period ? GLTrees::Sway(e * 2, 2, 0.1f) : 0.0f;
            // R is the camera's X axis, to the left of the picture.
            EXPECT_NEAR((feet[0] + feet[1]) / 2, kWidth / 2.0f, 0.05f);
            EXPECT_NEAR((tops[0] + tops[1]) / 2, kWidth / 2.0f - lean * 2 * scale, 0.05f)
                << period << " " << e;
        }
    }
}

// A stand's list holds trees only: a plain sprite has no sway phase, and the stand's
// draw would read one past its end.
template <class Set>
concept TakesPlainSprites = requires(Set& set, GLBillboardInfo* plain) {
    set.billboards.Add(plain);
};
static_assert(!TakesPlainSprites<GLTrees>);
static_assert(TakesPlainSprites<GLBillboards<>>);

TEST_F(BillboardTest, ClippingRadiusGrowsToHoldEverySprite) {
    GLTrees trees(0, 2, nullptr, 2, 0.1f);
    EXPECT_EQ(trees.radius, 0.0f);
    trees.AddTree(3, 4, 0, 2, 2, 0, false, 0);
    EXPECT_FLOAT_EQ(trees.radius, std::sqrt(28.0f));
    trees.AddTree(1, 1, 1, 1, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(trees.radius, std::sqrt(28.0f));
    trees.AddTree(0, 0, -10, 4, 0, 0, false, 0);
    EXPECT_FLOAT_EQ(trees.radius, std::sqrt(108.0f));
    EXPECT_EQ(trees.billboards.count, 3);
    GLBillboards set(0, 2, nullptr);
    set.AddBillboard(3, 4, 0, 2, 2, 0, false, 0);
    EXPECT_FLOAT_EQ(set.radius, std::sqrt(28.0f));
}

TEST_F(BillboardTest, TransparentSetsBlendWithoutDepthWritesAndBothTestAlpha) {
    GLMaterial* material = TexturedMaterial(HalfTransparentTexture())->AddRef(); // for both sets
    for (bool transparent : {false, true}) {
        GLBillboards set(1, 1, material);
        set.transparent = transparent;
        set.AddBillboard(0, 0, 0, 8, 8, 0, false, 0);
        Look(M3Vector(0, 0, -10), M3Vector());
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        set.Draw(camera);
        const std::vector<unsigned char> pixels = ReadColour(kWidth, kHeight);
        // The opaque half of the tile stands on the picture's left (the sprite's +R side).
        auto depthAt = [](int x, int y) {
            float depth = 0;
            glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            return depth;
        };
        const int y = kHeight / 2, opaque = kWidth / 2 - 25, clear = kWidth / 2 + 25;
        const unsigned char* shown = &pixels[(static_cast<size_t>(y) * kWidth + opaque) * 3];
        const unsigned char* through = &pixels[(static_cast<size_t>(y) * kWidth + clear) * 3];
        EXPECT_GT(shown[0], 0) << transparent;
        EXPECT_EQ(shown[2], 0) << transparent;
        EXPECT_EQ(through[0], 0) << transparent; // alpha 0 is never drawn
        EXPECT_EQ(through[2], 255) << transparent;
        EXPECT_EQ(depthAt(clear, y), 1.0f) << transparent;
        if (transparent)
            EXPECT_EQ(depthAt(opaque, y), 1.0f);
        else
            EXPECT_LT(depthAt(opaque, y), 1.0f);
    }
    material->Release();
}

TEST_F(BillboardTest, DrawsLeaveTheStateAsFound) {
    GLTexture* atlas = HalfTransparentTexture();
    GLTrees trees(8, 2, TexturedMaterial(atlas), 2, 0.1f);
    trees.AddMaterial(TexturedMaterial(nullptr)); // one without a picture
    trees.AddMaterial(TexturedMaterial(atlas));
    for (int i = 0; i < 8; ++i)
        trees.AddTree(float(i), 0, float(i % 3), 2, 3, i % 4, i % 2, i % 3);
    trees.AddTree(0, 0, 0, 2, 2, 0, false, 17); // an index past the list draws with material 0
    Look(M3Vector(0, 1, -10), M3Vector(0, 1, 0));
    glEnable(GL_FOG);
    for (bool mirrored : {false, true}) {
        for (bool transparent : {false, true}) {
            trees.transparent = transparent;
            camera.mirrored = mirrored;
            glPushMatrix();
            if (mirrored) glScalef(1, -1, 1);
            glCullFace(mirrored ? GL_FRONT : GL_BACK);
            GLStateCheck state;
            trees.Draw(camera);
            state.Expect(std::string(transparent ? "transparent" : "opaque") +
                         (mirrored ? ", mirrored" : ""));
            glCullFace(GL_BACK);
            glPopMatrix();
        }
    }
    camera.mirrored = false;
    glDisable(GL_FOG);
}

TEST_F(BillboardTest, PlantingPutsTreesOnTheGroundAboveTheTreeLine) {
    // A round hill: its top above the tree line, the rest of the field below it.
    GLHeightField island(GreyPicture(64,
                                     [](int r, int c) {
                                         const int dr = r - 20, dc = c - 40;
                                         return std::max(0, 250 - (dr * dr + dc * dc) * 2);
                                     }),
                         nullptr, 64, 64, 32, 4, 8);
    GLTrees trees(16, 2, nullptr, 2, 0.1f);
    std::srand(5);
    EXPECT_EQ(trees.Plant(island, 16, 20), 16);
    ASSERT_EQ(trees.billboards.count, 16);

    // The scenes' own loop, from the same seed, finds the same places, tiles and phases.
    std::srand(5);
    int n = 0;
    for (int i = 0; n < 16; ++i) {
        ASSERT_LT(i, 100000);
        const float x = (std::rand() % 64) - 32.0f, z = (std::rand() % 64) - 32.0f;
        const float h = island.Height(x, z);
        if (h <= 20) continue;
        ++n;
        const GLTreeInfo* tree = trees.billboards.items[n - 1];
        EXPECT_EQ(tree->x, x);
        EXPECT_EQ(tree->z, z);
        EXPECT_EQ(tree->y, h);
        EXPECT_GT(tree->y, 20);
        EXPECT_EQ(tree->tile, n % 4);
        EXPECT_EQ(tree->mirrored, n < 8);
        EXPECT_EQ(tree->material, 0);
        EXPECT_FLOAT_EQ(tree->halfWidth, 3);
        EXPECT_FLOAT_EQ(tree->halfHeight, 3);
        EXPECT_FLOAT_EQ(tree->phase, (std::rand() % 100) * 2 * 0.01f);
    }
}

TEST_F(BillboardTest, PlantingStopsWhenTheGroundNeverRisesAboveTheTreeLine) {
    GLHeightField island(GreyPicture(64, [](int, int) { return 100; }), nullptr, 64, 64, 32, 4, 8);
    GLTrees trees(16, 2, nullptr, 2, 0.1f);
    std::srand(11);
    EXPECT_EQ(trees.Plant(island, 16, 26, 500), 0);
    EXPECT_EQ(trees.billboards.count, 0);
    // Two draws per attempt, no more.
    const int next = std::rand();
    std::srand(11);
    for (int i = 0; i < 1000; ++i)
        std::rand();
    EXPECT_EQ(next, std::rand());
    // With the default bound it still returns, having planted what it found.
    EXPECT_EQ(trees.Plant(island, 16, 26), 0);
}

} // namespace
