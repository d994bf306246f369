// terrain_test.cpp — the sea and the islands on a headless context: the sea's texture
// held still in the world while its square follows the camera, its reflective blend,
// the height field's lists (land strips, shore cells, the coarse grids), blocks drawn
// coarser only where that moves nothing by a pixel, the mirrored pass clipped at the water, height queries,
// and the OpenGL state left as found. Needs OpenGL (GLTestContext) and the extension table.
#include "data/DRImage.h"
#include "data/Exception.h"
#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "render/GLFlatTerrain.h"
#include "render/GLHeightField.h"
#include "render/GLRenderer.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = 64;

// A grey picture of the given size, pixel (row, column) from the function.
DRImage* GreyPicture(int width, int height, const std::function<int(int, int)>& pixel) {
    auto* image = new DRImage(false, true, true);
    image->width = width;
    image->height = height;
    image->pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image->pixels[r * width + c] = static_cast<unsigned char>(pixel(r, c));
    return image;
}

GLTexture* PlainTexture(unsigned char r, unsigned char g, unsigned char b) {
    DRImage image(false, false, true);
    image.width = image.height = 4;
    image.pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 3));
    for (int i = 0; i < 16; ++i)
        image.pixels[3 * i] = r, image.pixels[3 * i + 1] = g, image.pixels[3 * i + 2] = b;
    return new GLTexture(&image, true);
}

class TerrainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glExtensions = GLExtensions();
        GLRenderer::SetDefaultState();
    }
    void TearDown() override { glExtensions = GLExtensions(); }

    static void UseMultitexture(bool on) {
        glExtensions = GLExtensions();
        if (on) GLRenderer::LoadExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    }

    // An orthographic view from above: window x = world x + half, window y = half − world z.
    static void LookDown(float half) {
        glViewport(0, 0, int(2 * half), int(2 * half));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-half, half, -half, half, -5000, 5000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
    }

    // An orthographic view from the side along −z: window x = x + half, window y = y + half.
    static void LookAcross(float half) {
        glViewport(0, 0, int(2 * half), int(2 * half));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-half, half, -half, half, -5000, 5000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // The polygons one list of a field draws.
    static std::vector<FeedbackPolygon> ListPolygons(const GLHeightField& field, int list) {
        glDisable(GL_CULL_FACE);
        std::vector<FeedbackPolygon> polygons = CapturePolygons([&] { glCallList(field.listBase + list); });
        glEnable(GL_CULL_FACE);
        return polygons;
    }

    GLTestContext gl{kSize, kSize};
    GLCamera camera;
};

TEST_F(TerrainTest, SeaTextureStaysInTheWorldWhileTheSquareFollowsTheCamera) {
    auto* material = new GLMaterial;
    material->texture = Held<GLTexture>(PlainTexture(255, 255, 255));
    GLFlatTerrain sea(material, 3000, 200);
    EXPECT_EQ(material->refCount, 1);
    LookDown(2000);
    glDisable(GL_CULL_FACE); // the border wall stands on edge in this view
    const float k = 200.0f / 3000.0f, step = 3000.0f / 32;
    std::vector<FeedbackPolygon> at[2];
    for (int move = 0; move < 2; ++move) {
        camera.SetPosition(M3Vector(move * step, 10, -300));
        at[move] = CapturePolygons([&] { sea.Draw(camera); });
        ASSERT_GE(at[move].size(), 2048u); // 32 × 32 cells of two triangles, then the wall
        for (size_t i = 0; i < 2048; ++i)
            for (const FeedbackVertex& v : at[move][i]) {
                const float x = v.x - 2000, z = 2000 - v.y;
                // Around the camera, and textured by where it is in the world.
                EXPECT_LE(std::fabs(x - move * step), 1500.01f);
                EXPECT_LE(std::fabs(z + 300), 1500.01f);
                ASSERT_NEAR(v.s, (x + 1500) * k, 1e-3f) << i;
                ASSERT_NEAR(v.t, (z + 1500) * k, 1e-3f) << i;
            }
    }
    // One grid step of the camera moves every grid point, and its texture coordinate,
    // by exactly one step.
    for (size_t i = 0; i < 2048; ++i)
        for (size_t j = 0; j < at[0][i].size(); ++j) {
            EXPECT_NEAR(at[1][i][j].x - at[0][i][j].x, step, 1e-2f);
            EXPECT_NEAR(at[1][i][j].s - at[0][i][j].s, 200.0f / 32, 1e-4f);
            EXPECT_NEAR(at[1][i][j].t, at[0][i][j].t, 1e-4f);
        }
    glEnable(GL_CULL_FACE);
}

TEST_F(TerrainTest, ReflectiveSeaAddsItsColourTimesTheMirroredImage) {
    auto* material = new GLMaterial;
    material->ambient = material->diffuse = GLColor(0, 0, 0, 1);
    material->emission = GLColor(0.2f, 0.4f, 0.6f, 1);
    material->texture = Held<GLTexture>(PlainTexture(255, 255, 255));
    GLFlatTerrain sea(material, 3000, 200);
    const float black[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    camera.SetPosition(M3Vector(0, 10, 0));
    for (bool reflective : {false, true}) {
        sea.reflective = reflective;
        LookDown(kSize / 2.0f);
        glClearColor(0.5f, 0.5f, 0.5f, 1); // the mirrored image beneath
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_FOG);
        glFogf(GL_FOG_DENSITY, 0.0f);
        GLStateCheck state;
        sea.Draw(camera);
        state.Expect(reflective ? "after the reflective sea" : "after the plain sea");
        glDisable(GL_FOG);
        unsigned char rgb[3];
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        const int expected[2][3] = {{51, 102, 153}, {77, 153, 230}};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], expected[reflective][c], 2)
                << "reflective " << reflective << ", channel " << c;
    }
}

TEST_F(TerrainTest, HeightFieldHasShoreListsOnlyWithAWaterLevel) {
    for (float level : {4.0f, 0.0f, -1.0f}) {
        GLHeightField field(GreyPicture(16, 16, [](int, int) { return 100; }), nullptr, 256, 256, 32, level,
                            8);
        const int lists = level > 0 ? 8 : 4;
        EXPECT_EQ(field.listCount, lists) << level;
        for (int i = 0; i < lists; ++i)
            EXPECT_EQ(glIsList(field.listBase + i), GL_TRUE) << level << ", list " << i;
        EXPECT_FLOAT_EQ(field.radius, std::sqrt(256.0f * 256 + 256 * 256 + 32 * 32) / 2);
    }
    // With a level of 0, points at height 0 do not count as land: an all-zero field
    // draws nothing.
    GLHeightField flat(GreyPicture(16, 16, [](int, int) { return 0; }), nullptr, 256, 256, 32, 0, 8);
    EXPECT_TRUE(ListPolygons(flat, 0).empty());
}

TEST_F(TerrainTest, CellsAcrossTheWaterAreShoreAndCellsAboveItAreLand) {
    // One cell; the picture holds the corner heights (height 255: pixel = height).
    const struct {
        int h00, h01, h10, h11;
        bool land, shore;
    } cases[] = {
        {3, 5, 5, 5, false, true},  {5, 4, 5, 5, false, false}, {5, 5, 5, 5, true, false},
        {3, 3, 3, 3, false, false}, {4, 5, 5, 5, false, false}, {5, 5, 3, 5, false, true},
        {5, 5, 5, 3, false, true},  {3, 3, 3, 5, false, true},
    };
    LookDown(200);
    for (const auto& c : cases) {
        const int corner[2][2] = {{c.h00, c.h01}, {c.h10, c.h11}};
        GLHeightField field(GreyPicture(2, 2, [&](int r, int col) { return corner[r][col]; }), nullptr, 256,
                            256, 255, 4, 8);
        EXPECT_EQ(GLHeightField::IsShoreCell(float(c.h00), float(c.h01), float(c.h10), float(c.h11), 4.0f),
                  c.shore);
        const std::string name = std::to_string(c.h00) + " " + std::to_string(c.h01) + " " +
                                 std::to_string(c.h10) + " " + std::to_string(c.h11);
        for (int detail = 0; detail < 4; ++detail) {
            EXPECT_EQ(!ListPolygons(field, detail).empty(), c.land) << name << ", level " << detail;
            EXPECT_EQ(!ListPolygons(field, 4 + detail).empty(), c.shore) << name << ", level " << detail;
        }
    }
}

// Every level lies on the finest grid (so that blocks at different levels meet), a
// step of 2^level pixels apart, with a narrower last cell up to the last pixel, and
// the texture runs from 0 to 1 across the field.
TEST_F(TerrainTest, CoarserLevelsLieOnTheFinestGrid) {
    GLHeightField field(GreyPicture(256, 256, [](int r, int c) { return 100 + (r + c) % 50; }), nullptr, 256,
                        256, 32, 4, 8);
    EXPECT_EQ(field.Side(), 256);
    LookDown(200);
    Held<GLTexture> texture(PlainTexture(255, 255, 255));
    texture->Bind(); // with no texture to sample, a driver may leave the coordinates out
    for (int detail : {3, 1}) {
        std::set<std::pair<int, int>> points;
        std::set<int> columns, rows;
        for (const FeedbackPolygon& polygon : ListPolygons(field, detail))
            for (const FeedbackVertex& v : polygon) {
                // Pixel (row, column) at x = column × 256 / 255 − 128.
                const float unit = 256.0f / 255.0f;
                const float column = (v.x - 200 + 128) / unit, row = (200 - v.y + 128) / unit;
                EXPECT_NEAR(column, std::round(column), 0.02f);
                EXPECT_NEAR(row, std::round(row), 0.02f);
                // The texture spans the field whoever calls the list.
                EXPECT_NEAR(v.s, std::round(column) / 255.0f, 1e-4f);
                EXPECT_NEAR(v.t, std::round(row) / 255.0f, 1e-4f);
                points.insert({int(std::lround(row)), int(std::lround(column))});
                columns.insert(int(std::lround(column)));
                rows.insert(int(std::lround(row)));
            }
        const size_t side = detail == 3 ? 33 : 129; // 0, step, … 248 or 254, then 255
        EXPECT_EQ(columns.size(), side) << detail;
        EXPECT_EQ(rows.size(), side) << detail;
        EXPECT_EQ(points.size(), side * side) << detail;
        EXPECT_EQ(*columns.begin(), 0);
        EXPECT_EQ(*columns.rbegin(), 255);
        EXPECT_EQ(*std::next(columns.rbegin()), detail == 3 ? 248 : 254);
        EXPECT_EQ(*rows.rbegin(), 255);
    }
}

// Seen in perspective from low over one corner: a plane is drawn at the coarsest level
// everywhere, with the finest level's picture; on rough ground the blocks near the eye
// keep the finest level; ground that barely moves goes coarser with distance, but only
// as far as its coasts move by at most a pixel (more in the mirrored pass).
TEST_F(TerrainTest, BlocksGoCoarserOnlyWhereTheGroundAndItsCoastsBarelyMove) {
    glViewport(0, 0, kSize, kSize);
    camera.SetPosition({-140, 20, -140});
    camera.SetZAxis({0.6965f, -0.1725f, 0.6965f});
    camera.SetXAxis({0.7071f, 0, -0.7071f});
    camera.SetYAxis({0.1220f, 0.9850f, 0.1220f});
    camera.SetPerspective(60, 1, 0.5f, 3000);
    camera.ApplyView();
    glDisable(GL_TEXTURE_2D);
    auto picture = [&](const std::function<void()>& draw) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        return ReadColour(kSize, kSize);
    };

    // A slope wholly above the water: no shore cells, and no point off any level's grid.
    GLHeightField plane(GreyPicture(128, 128, [](int, int c) { return 10 + c; }), nullptr, 256, 256, 255, 4,
                        8);
    ASSERT_EQ(plane.DetailLevel(camera.GetPosition()), 0);
    const auto drawn = picture([&] { plane.Draw(camera); });
    for (int level : plane.BlockLevels())
        EXPECT_EQ(level, 3);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    plane.ApplyFrame();
    glDisable(GL_LIGHTING); // as the field draws itself
    glColor4fv(plane.material->diffuse);
    const auto finest = picture([&] { glCallList(plane.listBase); });
    glPopAttrib();
    glPopMatrix();
    // The same slope cut into other triangles: a pixel on an edge may round the other way.
    int lit = 0, differ = 0;
    for (size_t i = 0; i < drawn.size(); i += 3) {
        lit += drawn[i] || drawn[i + 1] || drawn[i + 2];
        differ += !std::equal(drawn.begin() + long(i), drawn.begin() + long(i) + 3, finest.begin() + long(i));
    }
    EXPECT_GT(lit, kSize * kSize / 4);
    EXPECT_LE(differ, 2);

    GLHeightField rough(GreyPicture(256, 256, [](int r, int c) { return 60 + (r * 37 + c * 91) % 100; }),
                        nullptr, 256, 256, 64, 4, 8);
    rough.Draw(camera);
    const std::vector<int> levels = rough.BlockLevels();
    ASSERT_EQ(levels.size(), 64u);
    EXPECT_EQ(levels[0], 0) << "the block under the eye";
    EXPECT_EQ(*std::min_element(levels.begin(), levels.end()), 0);

    // Flat ground a unit above the water with a pit a unit below it every eighth pixel:
    // coarser grids barely move the ground but widen the pits' coasts by up to half a
    // step, so that the coast holds blocks finer the nearer they are.
    auto pitted = [](int r, int c) { return r % 8 == 0 && c % 8 == 0 ? 49 : 51; };
    GLHeightField dry(GreyPicture(256, 256, pitted), nullptr, 256, 256, 255, 0.0f, 8);
    GLHeightField wet(GreyPicture(256, 256, pitted), nullptr, 256, 256, 255, 50.0f, 8);
    dry.Draw(camera);
    wet.Draw(camera);
    const std::vector<int> dryLevels = dry.BlockLevels(), wetLevels = wet.BlockLevels();
    camera.mirrored = true;
    wet.Draw(camera);
    camera.mirrored = false;
    const std::vector<int> mirroredLevels = wet.BlockLevels();
    ASSERT_EQ(wetLevels.size(), dryLevels.size());
    EXPECT_EQ(wetLevels[0], 0) << "the block under the eye";
    EXPECT_GT(*std::max_element(wetLevels.begin(), wetLevels.end()), 0) << "a coast far off may move a pixel";
    int finer = 0, coarserInMirror = 0;
    for (size_t i = 0; i < wetLevels.size(); ++i) {
        EXPECT_LE(wetLevels[i], dryLevels[i]) << i;
        EXPECT_GE(mirroredLevels[i], wetLevels[i]) << i;
        finer += wetLevels[i] < dryLevels[i];
        coarserInMirror += mirroredLevels[i] > wetLevels[i];
    }
    EXPECT_GT(finer, 0);
    EXPECT_GT(coarserInMirror, 0) << "the reflection allows more";
    glEnable(GL_TEXTURE_2D);
}

TEST_F(TerrainTest, HeightIsTheNearestPixelMovedByHalfTheSlope) {
    // Height 255 and level 4: a pixel's value less 4 is its height above the water.
    GLHeightField field(GreyPicture(256, 256, [](int r, int c) { return (r * 3 + c * 2) % 250; }), nullptr,
                        256, 256, 255, 4, 8);
    auto g = [](int r, int c) { return float((r * 3 + c * 2) % 250) - 4; };
    EXPECT_FLOAT_EQ(field.Height(0, 0), g(128, 128)); // the centre is a pixel's own
    // A quarter pixel to +x and a tenth to +z: half of each slope, scaled.
    EXPECT_NEAR(field.Height(-50 + 0.25f, 20 + 0.1f),
                g(148, 78) + 0.5f * (0.25f * (g(148, 79) - g(148, 78)) + 0.1f * (g(149, 78) - g(148, 78))),
                1e-3f);
    EXPECT_EQ(field.Height(128, 0), 0.0f); // the edge reaches past the last pixel
    EXPECT_EQ(field.Height(0, 128), 0.0f);
    EXPECT_EQ(field.Height(-129, 0), 0.0f);
    EXPECT_EQ(field.Height(0, 1000), 0.0f);
    EXPECT_EQ(field.Height(NAN, 0), 0.0f);
    EXPECT_EQ(field.Height(0, INFINITY), 0.0f);
    EXPECT_FLOAT_EQ(field.Height(-128, -128), g(0, 0));
}

TEST_F(TerrainTest, HeightAtTurnsAWorldPointIntoTheField) {
    GLHeightField field(GreyPicture(256, 256, [](int r, int c) { return (r * 3 + c * 2) % 250; }), nullptr,
                        256, 256, 255, 4, 8);
    field.SetPosition(M3Vector(500, -4, 100));
    EXPECT_FLOAT_EQ(field.HeightAt(510, 120), field.Height(10, 20));
    // Turned a quarter about y: the local x axis points along world −z, z along +x.
    field.TurnY(3.14159265f / 2);
    EXPECT_NEAR(field.HeightAt(510, 120), field.Height(-20, 10), 1e-3f);
    EXPECT_NE(field.Height(-20, 10), field.Height(10, 20));
    EXPECT_EQ(field.HeightAt(5000, 0), 0.0f);
}

TEST_F(TerrainTest, DetailFallsWithDistanceInMultiplesOfTheRadius) {
    GLHeightField field(GreyPicture(16, 16, [](int, int) { return 100; }), nullptr, 256, 256, 32, 4, 8);
    field.SetPosition(M3Vector(1000, -4, 500));
    const float r = field.radius;
    const struct {
        float distance;
        int detail;
    } cases[] = {{0, 0}, {1.99f, 0}, {2.01f, 1}, {3.99f, 1}, {4.01f, 2}, {5.99f, 2}, {6.01f, 3}, {60, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(field.DetailLevel(M3Vector(1000, -4, 500 + c.distance * r)), c.detail) << c.distance;
}

TEST_F(TerrainTest, OddPicturesAreReadAsTheSquareOfTheirSmallerSide) {
    // A colour picture 3 wide and 2 high: its first channel, as a 2 × 2 square.
    auto* image = new DRImage(false, false, true);
    image->width = 3;
    image->height = 2;
    image->pixels = static_cast<unsigned char*>(std::malloc(3 * 2 * 3));
    for (int i = 0; i < 18; ++i)
        image->pixels[i] = static_cast<unsigned char>(i % 3 == 0 ? 50 + i : 7);
    GLHeightField field(image, nullptr, 256, 256, 255, 4, 8);
    EXPECT_EQ(field.Side(), 2);
    EXPECT_FLOAT_EQ(field.Height(-128, -128), 50 - 4);
    GLHeightField none(nullptr, nullptr, 256, 256, 32, 4, 8);
    EXPECT_EQ(none.listCount, 0);
    EXPECT_EQ(none.Height(0, 0), 0.0f);
    none.Draw(camera); // draws nothing and leaves the state alone
    GLHeightField tiny(GreyPicture(1, 1, [](int, int) { return 200; }), nullptr, 256, 256, 32, 4, 8);
    EXPECT_EQ(tiny.listCount, 0);
}

// A small, highly compressible PNG can hold a huge picture; the field refuses one whose
// lists would not fit in memory, and says how large it may be.
TEST_F(TerrainTest, HeightPicturesLargerThanTheLimitAreRefused) {
    const int side = GLHeightField::kMaxSide + 1;
    std::unique_ptr<DRImage> picture(GreyPicture(side, side, [](int, int) { return 100; }));
    try {
        GLHeightField field(picture.get(), nullptr, 256, 256, 32, 4, 8);
        ADD_FAILURE() << "built from " << side << " pixels a side";
        picture.release(); // the field took it
    } catch (const Exception& refused) {
        EXPECT_NE(std::string(refused.message).find(std::to_string(GLHeightField::kMaxSide) + " pixels"),
                  std::string::npos)
            << refused.message;
    }
}

// A camera low over one corner of the island sees a few of its blocks: the draw sends
// only those, and the picture is the one that drawing every block gives.
TEST_F(TerrainTest, DrawSendsOnlyTheBlocksInViewWithTheSamePicture) {
    GLHeightField field(GreyPicture(256, 256, [](int r, int c) { return 60 + (r * 7 + c * 3) % 150; }),
                        nullptr, 256, 256, 32, 4, 8);
    glViewport(0, 0, kSize, kSize);
    camera.SetPosition({-90, 40, -90}); // over the corner, looking out over its shore
    camera.SetZAxis({-0.6708f, -0.3162f, -0.6708f});
    camera.SetXAxis({-0.7071f, 0, 0.7071f});
    camera.SetYAxis({-0.2236f, 0.9487f, -0.2236f});
    camera.SetPerspective(40, 1, 0.5f, 3000);
    camera.ApplyView();
    GLCamera everything; // planes that let every block through, at the same place
    everything.SetPosition(camera.GetPosition());

    auto picture = [&](GLCamera& view) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        field.Draw(view);
        return ReadColour(kSize, kSize);
    };
    glDisable(GL_TEXTURE_2D);
    const auto culled = picture(camera);
    const int sent = field.BlocksDrawn();
    const auto all = picture(everything);
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(field.BlocksDrawn(), 64);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 16) << "most blocks lie outside the view";
    EXPECT_EQ(culled, all);
    int lit = 0;
    for (size_t i = 0; i < all.size(); i += 3)
        lit += all[i] > 0;
    EXPECT_GT(lit, kSize * kSize / 4) << "the ground fills much of the view";
}

TEST_F(TerrainTest, MirroredPassShowsOnlyWhatStandsAboveTheWater) {
    // A ramp from the sea bed up through the water line.
    GLHeightField field(GreyPicture(32, 32, [](int, int c) { return c * 8 + 3; }), nullptr, 256, 256, 255, 40,
                        8);
    LookAcross(200);
    glDisable(GL_CULL_FACE);
    for (bool mirrored : {false, true}) {
        camera.mirrored = mirrored;
        float lowest = 1e9f;
        for (const FeedbackPolygon& polygon : CapturePolygons([&] { field.Draw(camera); }))
            for (const FeedbackVertex& v : polygon)
                lowest = std::min(lowest, v.y - 200);
        if (mirrored)
            EXPECT_NEAR(lowest, 40, 1e-2f);
        else
            EXPECT_LT(lowest, 40 - 1);
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    }
    camera.mirrored = false;
    glEnable(GL_CULL_FACE);
}

// The world draws an island's land cells before the sea and its shore cells after: the
// two parts together must be the whole picture, and only an upright field whose water
// level lies at or above the sea may be split.
TEST_F(TerrainTest, LandThenShoreIsTheWholeFieldAndOnlyAnUprightFieldSplits) {
    GLHeightField field(GreyPicture(64, 64, [](int r, int c) { return (r * 5 + c * 3) % 200 + 20; }), nullptr,
                        256, 256, 64, 30, 8);
    LookDown(kSize / 2.0f);
    glDisable(GL_TEXTURE_2D);
    auto picture = [&](std::initializer_list<GLCamera::WaterPart> parts) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (GLCamera::WaterPart part : parts) {
            camera.waterPart = part;
            field.Draw(camera);
        }
        camera.waterPart = GLCamera::WaterPart::Whole;
        return ReadColour(kSize, kSize);
    };
    const auto whole = picture({GLCamera::WaterPart::Whole});
    const auto land = picture({GLCamera::WaterPart::AboveWater});
    EXPECT_EQ(picture({GLCamera::WaterPart::AboveWater, GLCamera::WaterPart::Rest}), whole);
    EXPECT_NE(land, whole) << "the shore cells are left for later";
    EXPECT_NE(land, picture({})) << "the land cells are drawn first";
    glEnable(GL_TEXTURE_2D);

    using Above = GLObject::AboveWater;
    const struct {
        const char* what;
        float y; // the field's height in the world
        bool tilted;
    } cases[] = {{"water level on the sea", -30, false},
                 {"water level above the sea", -10, false},
                 {"water level below the sea", -31, false},
                 {"tilted", -10, true}};
    for (const auto& c : cases) {
        GLHeightField placed(GreyPicture(8, 8, [](int, int) { return 100; }), nullptr, 256, 256, 64, 30, 8);
        if (c.tilted) placed.RotateX(0.1f);
        placed.Move({0, c.y, 0});
        const bool splits = c.y >= -30 && !c.tilted;
        EXPECT_EQ(placed.StandsAboveWater(nullptr), splits ? Above::Part : Above::Nothing) << c.what;
    }
}

TEST_F(TerrainTest, DrawsLeaveTheStateAsFound) {
    GLMaterial* material = (new GLMaterial)->AddRef(); // shared by both rounds
    material->texture = Held<GLTexture>(PlainTexture(200, 150, 100));
    material->secondTexture = Held<GLTexture>(PlainTexture(128, 128, 128));
    for (bool multitexture : {true, false}) {
        UseMultitexture(multitexture);
        GLHeightField field(GreyPicture(64, 64, [](int r, int c) { return (r * c) % 256; }), material, 256,
                            256, 32, 4, 8);
        GLFlatTerrain sea(material, 3000, 200);
        LookDown(200);
        glEnable(GL_FOG);
        for (bool mirrored : {false, true}) {
            camera.mirrored = mirrored;
            glCullFace(mirrored ? GL_FRONT : GL_BACK);
            for (bool reflective : {false, true}) {
                sea.reflective = reflective;
                GLStateCheck state;
                sea.Draw(camera);
                field.Draw(camera);
                state.Expect(std::string("multitexture ") + (multitexture ? "on" : "off") +
                             (mirrored ? ", mirrored" : "") + (reflective ? ", reflective" : ""));
            }
        }
        camera.mirrored = false;
        glCullFace(GL_BACK);
        glDisable(GL_FOG);
    }
    material->Release();
}

} // namespace
