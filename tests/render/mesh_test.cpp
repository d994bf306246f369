// mesh_test.cpp — shapes and meshes on a headless OpenGL context: smoothed normals
// (against a plain walk over all vertex pairs), the bounding radius, shared shapes,
// tangent frames, and rendered pictures of a lit textured mesh, a
// transparent additive mesh, a halo shell, reflections and bump passes with the
// OpenGL state checked afterwards. Saves mesh_*.png in the working folder.
// Needs OpenGL (GLTestContext) and the extension table.
#include "data/DRImage.h"
#include "render/GLBumpedMesh.h"
#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "render/GLObjects.h"
#include "render/GLRenderer.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <GL/glu.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kSize = 96;

// Six faces of the box ±1, four corners each, counter-clockwise seen from outside.
const float kCubeFaces[6][4][3] = {
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
};

// A box of 24 vertices (split at every edge, as for texture seams) scaled per axis.
GLShape* Cube(float sx = 1, float sy = 1, float sz = 1) {
    std::vector<float> positions, texCoords;
    std::vector<uint16_t> indices;
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            positions.insert(positions.end(),
                             {kCubeFaces[f][c][0] * sx, kCubeFaces[f][c][1] * sy, kCubeFaces[f][c][2] * sz});
            texCoords.insert(texCoords.end(), {c == 1 || c == 2 ? 1.0f : 0.0f, c >= 2 ? 1.0f : 0.0f});
        }
        const uint16_t b = static_cast<uint16_t>(4 * f);
        indices.insert(indices.end(),
                       {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    }
    return new GLShape(24, positions.data(), nullptr, texCoords.data(), 12, indices.data());
}

// A quad in the z = 0 plane from (x0, y0) to (x1, y1), s along x and t downwards.
GLShape* Quad(float x0, float y0, float x1, float y1, bool facingAway = false) {
    const float positions[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    const float texCoords[] = {0, 1, 1, 1, 1, 0, 0, 0};
    const uint16_t front[] = {0, 1, 2, 0, 2, 3}, back[] = {0, 2, 1, 0, 3, 2};
    return new GLShape(4, positions, nullptr, texCoords, 2, facingAway ? back : front);
}

// A ball of radius 1 made of many small triangles, as the fleet's models are: rings of
// quads from pole to pole, with a thin mast of four walls standing on its top.
GLShape* Ball(int rings, int segments) {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float a = float(M_PI) * r / rings, b = 2.0f * float(M_PI) * s / segments;
            positions.insert(positions.end(),
                             {std::sin(a) * std::cos(b), std::cos(a), -std::sin(a) * std::sin(b)});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint16_t a = uint16_t(r * (segments + 1) + s), b = uint16_t(a + segments + 1);
            indices.insert(indices.end(), {a, b, uint16_t(b + 1), a, uint16_t(b + 1), uint16_t(a + 1)});
        }
    // The mast: 0.05 thick, narrower than a cell of the grids from 32 cells across the
    // shape on, from the pole up to y = 2.
    for (int side = 0; side < 4; ++side) {
        const float c[5][2] = {
            {0.035f, -0.025f}, {0.085f, -0.025f}, {0.085f, 0.025f}, {0.035f, 0.025f}, {0.035f, -0.025f}};
        const uint16_t base = uint16_t(positions.size() / 3);
        for (int k : {side, side + 1})
            for (float y : {1.0f, 2.0f})
                positions.insert(positions.end(), {c[k][0], y, c[k][1]});
        indices.insert(indices.end(), {base, uint16_t(base + 2), uint16_t(base + 3), base, uint16_t(base + 3),
                                       uint16_t(base + 1)});
    }
    return new GLShape(int(positions.size() / 3), positions.data(), nullptr, nullptr, int(indices.size() / 3),
                       indices.data());
}

// Smoothed normals as a walk over every pair of vertices: the reference result.
std::vector<float> WalkNormals(const GLVertices& v, const GLTriangles& t) {
    std::vector<float> normals(3 * v.count);
    for (int k = 0; k < v.count; ++k) {
        M3Vector n;
        for (int i = 0; i < v.count; ++i) {
            const float *a = &v.positions[3 * i], *b = &v.positions[3 * k];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) continue;
            for (int f = 0; f < t.count; ++f) {
                const uint16_t* c = &t.indices[3 * f];
                if (c[0] != i && c[1] != i && c[2] != i) continue;
                auto P = [&](int j) {
                    return M3Vector(v.positions[3 * j], v.positions[3 * j + 1], v.positions[3 * j + 2]);
                };
                n += M3Vector::Cross(P(c[1]) - P(c[0]), P(c[2]) - P(c[0]));
            }
        }
        n.Normalize();
        normals[3 * k] = n.x, normals[3 * k + 1] = n.y, normals[3 * k + 2] = n.z;
    }
    return normals;
}

void ExpectNormalsNear(const std::vector<float>& expected, const GLVertices& v) {
    for (int i = 0; i < 3 * v.count; ++i)
        ASSERT_NEAR(v.normals[i], expected[i], 1e-5f) << "component " << i;
}

// An RGB picture: the left half red, the right half green.
GLTexture* RedGreenTexture() {
    DRImage image(false, false, true);
    image.width = image.height = 8;
    image.pixels = static_cast<unsigned char*>(std::calloc(8 * 8 * 3, 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.pixels[(y * 8 + x) * 3 + (x < 4 ? 0 : 1)] = 255;
    return new GLTexture(&image, false);
}

GLTexture* PlainTexture(unsigned char r, unsigned char g, unsigned char b) {
    DRImage image(false, false, true);
    image.width = image.height = 4;
    image.pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 3));
    for (int i = 0; i < 16; ++i)
        image.pixels[3 * i] = r, image.pixels[3 * i + 1] = g, image.pixels[3 * i + 2] = b;
    return new GLTexture(&image, true);
}

struct Rgb {
    int r, g, b;
};

class MeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glExtensions = GLExtensions();
    }
    void TearDown() override { glExtensions = GLExtensions(); }

    // The renderer's state, an orthographic view of −3 … 3 looking along −z, and one
    // white directional light shining along −z.
    void Prepare(float lightZ = 1.0f) {
        glViewport(0, 0, kSize, kSize);
        GLRenderer::SetDefaultState();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-3, 3, -3, 3, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        const float position[] = {0, 0, lightZ, 0}, white[] = {1, 1, 1, 1}, dim[] = {0.1f, 0.1f, 0.1f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
        glEnable(GL_LIGHT0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel at view coordinates (x, y).
    static Rgb At(float x, float y) {
        unsigned char rgb[3];
        glReadPixels(static_cast<int>((x + 3) / 6 * kSize), static_cast<int>((y + 3) / 6 * kSize), 1, 1,
                     GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    static void UseMultitexture(bool on) {
        glExtensions = GLExtensions();
        if (on) GLRenderer::LoadExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    }

    // A draw as the world makes it, with the state it leaves compared to the contract.
    void DrawChecked(GLMesh& mesh, const std::string& what) {
        GLStateCheck state;
        mesh.Draw(camera);
        state.Expect(what);
    }

    // The state every mesh draw must leave behind.
    static void ExpectStateRestored() {
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        GLint value = 0;
        glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
        EXPECT_EQ(value, GL_TRUE);
        glGetIntegerv(GL_BLEND_SRC, &value);
        EXPECT_EQ(value, GL_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_DST, &value);
        EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        EXPECT_EQ(value, GL_MODULATE);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
        EXPECT_EQ(value, 1);
        if (glExtensions.multitexture) {
            glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &value);
            EXPECT_EQ(value, GL_TEXTURE0_ARB);
            glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    GLTestContext gl{kSize, kSize};
    GLCamera camera;
};

TEST_F(MeshTest, CubeCornersShareTheAreaWeightedNormal) {
    for (M3Vector scale : {M3Vector(1, 1, 1), M3Vector(3, 1, 0.5f)}) {
        GLShape* shape = Cube(scale.x, scale.y, scale.z)->AddRef();
        const GLVertices& v = *shape->vertices;
        ExpectNormalsNear(WalkNormals(v, *shape->triangles), v);
        for (int i = 0; i < 24; ++i) {
            // Each normal points out through its corner and is shared by the corner's
            // three vertices.
            for (int a = 0; a < 3; ++a)
                EXPECT_GT(v.normals[3 * i + a] * v.positions[3 * i + a], 0.0f);
            EXPECT_NEAR(M3Vector(v.normals[3 * i], v.normals[3 * i + 1], v.normals[3 * i + 2]).Length(), 1.0f,
                        1e-6f);
            for (int j = 0; j < 24; ++j) {
                if (std::memcmp(&v.positions[3 * i], &v.positions[3 * j], 12) == 0) {
                    EXPECT_EQ(std::memcmp(&v.normals[3 * i], &v.normals[3 * j], 12), 0);
                }
            }
        }
        shape->Release();
    }
}

TEST_F(MeshTest, HashedNormalsMatchTheWalkOnAGridWithSeams) {
    // A wavy grid whose rows are stored twice (as at texture seams), −0 against +0,
    // a vertex no triangle uses and a degenerate triangle.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wave(-0.5f, 0.5f);
    const int side = 12;
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    for (int copy = 0; copy < 2; ++copy)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                positions.insert(positions.end(), {x == 0 && copy ? -0.0f : float(x), float(y), 0.0f});
    for (size_t i = 2; i < positions.size() / 2; i += 3)
        positions[i] = positions[i + 3 * side * side] = wave(random);
    positions.insert(positions.end(), {100, 100, 100});
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int base = (y % 2) * side * side; // alternate rows use the copy
            const uint16_t a = uint16_t(base + y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side + 1),
                           d = uint16_t(a + side);
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    indices.insert(indices.end(), {5, 5, 6});
    GLShape* shape = (new GLShape(int(positions.size() / 3), positions.data(), nullptr, nullptr,
                                  int(indices.size() / 3), indices.data()))
                         ->AddRef();
    std::vector<float> expected = WalkNormals(*shape->vertices, *shape->triangles);
    expected.resize(expected.size() - 3);
    expected.insert(expected.end(), {0, 0, 0}); // a vertex without triangles has no normal
    ExpectNormalsNear(expected, *shape->vertices);
    // The unused far vertex does not count towards the radius.
    EXPECT_FLOAT_EQ(shape->boundingRadius,
                    std::sqrt(float((side - 1) * (side - 1) * 2) +
                              positions[3 * (side * side - 1) + 2] * positions[3 * (side * side - 1) + 2]));
    shape->Release();
}

TEST_F(MeshTest, ShapesAreSharedAndTheirListDeletedWithTheLastHolder) {
    const float positions[] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 50, 0, 0};
    const uint16_t indices[] = {0, 1, 2, 0, 1, 7}; // the second triangle names a missing vertex
    GLShape* shape = new GLShape(4, positions, nullptr, nullptr, 2, indices);
    EXPECT_EQ(shape->triangles->count, 1);
    EXPECT_FLOAT_EQ(shape->boundingRadius, 2.0f);
    const GLuint list = shape->list;
    auto* mesh = new GLMesh(shape, nullptr);
    EXPECT_FLOAT_EQ(mesh->radius, 2.0f);
    EXPECT_FALSE(mesh->active);
    EXPECT_EQ(mesh->halo, -1.0f);
    GLMesh* clone = mesh->Clone();
    EXPECT_EQ(clone->shape, shape);
    EXPECT_EQ(clone->material, mesh->material);
    EXPECT_EQ(shape->refCount, 2);
    EXPECT_EQ(mesh->material->refCount, 2);
    delete mesh;
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(shape->refCount, 1);
    delete clone;
    EXPECT_FALSE(glIsList(list));

    // A bumped mesh clones into a bumped mesh.
    GLMesh* bumped = new GLBumpedMesh(Cube(), nullptr);
    GLMesh* copy = bumped->Clone();
    EXPECT_NE(dynamic_cast<GLBumpedMesh*>(copy), nullptr);
    delete bumped;
    delete copy;
}

TEST_F(MeshTest, ShapeLevelsGetCoarserAndOnlyLargeSoundShapesHaveThem) {
    Held<GLShape> ball(Ball(48, 96));
    ASSERT_GE(ball->levels.size(), 3u);
    int triangles = ball->triangles->count;
    float error = 0.0f;
    for (const GLShape::Level& level : ball->levels) {
        SCOPED_TRACE(level.cells);
        EXPECT_TRUE(glIsList(level.list));
        EXPECT_LE(level.triangles, triangles * 3 / 4);
        EXPECT_GE(level.error, error);
        // A vertex moves to the middle of the others in its cell: at most the cell's
        // diagonal (the ball and its mast are 3 high).
        EXPECT_LE(level.error, 3.0f / float(level.cells) * std::sqrt(3.0f));
        triangles = level.triangles, error = level.error;
    }
    EXPECT_EQ(ball->ListFor(std::numeric_limits<float>::infinity()), ball->list);
    EXPECT_EQ(ball->ListFor(1.0f / ball->levels[0].error), ball->levels[0].list);
    EXPECT_EQ(ball->ListFor(0.0f), ball->levels.back().list);
    // Seen a pixel or two across (a fighter far out), a handful of triangles is all
    // the grid keeps: one cell, its six facings.
    EXPECT_EQ(ball->levels.back().cells, 1);
    EXPECT_LE(ball->levels.back().triangles, 12);

    // A cube has too few triangles to gain anything, and a shape with a point at
    // infinity has no grid to gather on.
    Held<GLShape> cube(Cube());
    EXPECT_TRUE(cube->levels.empty());
    std::vector<float> positions(3 * 200, 0.0f);
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i + 2 < 200; ++i) {
        positions[3 * i] = float(i);
        positions[3 * i + 1] = float(i % 2);
        indices.insert(indices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    }
    positions[3 * 7 + 2] = std::numeric_limits<float>::infinity();
    Held<GLShape> broken(
        new GLShape(200, positions.data(), nullptr, nullptr, int(indices.size() / 3), indices.data()));
    EXPECT_TRUE(broken->levels.empty());
}

TEST_F(MeshTest, AMeshSeenSmallSendsFewerTrianglesForTheSamePixels) {
    auto* white = (new GLMaterial)->AddRef();
    white->diffuse = GLColor(1, 1, 1, 1);
    white->ambient = GLColor(1, 1, 1, 1);
    GLMesh mesh(Ball(48, 96), white);
    white->Release();
    mesh.active = true;
    Prepare();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 0.5, 500.0);
    glMatrixMode(GL_MODELVIEW);
    // What a draw at this distance sends, and which pixels it covers.
    auto draw = [&](float distance, bool full) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0.0f, -0.5f, -distance);
        auto send = [&] {
            if (full) {
                glPushMatrix();
                mesh.ApplyFrame();
                mesh.material->Apply();
                glDisable(GL_TEXTURE_2D);
                glCallList(mesh.shape->list);
                glEnable(GL_TEXTURE_2D);
                glPopMatrix();
            } else {
                mesh.Draw(camera);
            }
        };
        const size_t sent = CapturePolygons(send).size();
        send();
        std::vector<unsigned char> rgb(3 * kSize * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        std::vector<bool> covered(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i)
            covered[i] = rgb[3 * i] > 0;
        return std::make_pair(sent, covered);
    };
    for (float distance : {4.0f, 12.0f, 40.0f}) {
        SCOPED_TRACE(distance);
        const auto [sent, covered] = draw(distance, false);
        const auto [all, reference] = draw(distance, true);
        int differing = 0, pixels = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            differing += covered[i] != reference[i], pixels += reference[i];
        if (distance == 4.0f) {
            EXPECT_EQ(sent, all); // large on the screen: every triangle
        } else {
            EXPECT_LT(sent * 2, all);
        }
        // Only pixels along the outline may turn.
        EXPECT_GT(pixels, 8);
        EXPECT_LE(differing, pixels / 10 + 2);
        // The mast, thinner than a pixel, stays where it was.
        if (distance == 12.0f) {
            int mast = 0, kept = 0;
            for (int row = 54; row < kSize; ++row)
                for (int column = 0; column < kSize; ++column)
                    mast += reference[row * kSize + column], kept += covered[row * kSize + column];
            EXPECT_GE(mast, 3);
            EXPECT_GE(kept, mast - 1);
            // The reflection, seen through the sea, may be coarser still.
            camera.mirrored = true;
            const auto [mirrored, unused] = draw(distance, false);
            camera.mirrored = false;
            EXPECT_LT(mirrored, sent);
        }
    }
    ExpectStateRestored();
}

TEST_F(MeshTest, TangentsFollowTheTextureAndOffsetsTheLight) {
    auto* material = (new GLBumpMaterial)->AddRef();
    material->bumpStrength = 2.0f;
    GLBumpedMesh mesh(Quad(-1, -1, 1, 1), material);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(mesh.tangents[i].x, 0.85f);   // s grows along +x
        EXPECT_LT(mesh.binormals[i].y, -0.85f); // t grows downwards
        EXPECT_NEAR(mesh.tangents[i].Length(), 1.0f, 1e-6f);
        EXPECT_EQ(mesh.tangents[i].z, 0.0f);
    }
    camera.lightDirectional = true;
    camera.lightVector = M3Vector(1, 0, 0);
    mesh.ComputeOffsets(camera);
    EXPECT_NEAR(mesh.offsetS[0], mesh.tangents[0].x * 0.1f, 1e-6f);
    EXPECT_NEAR(mesh.offsetT[0], mesh.binormals[0].x * 0.1f, 1e-6f);
    // A point light straight above the vertex at (−1, −1) shifts it along −t.
    camera.lightDirectional = false;
    camera.lightVector = M3Vector(-1, 5, 0);
    mesh.ComputeOffsets(camera);
    EXPECT_NEAR(mesh.offsetT[0], mesh.binormals[0].y * 0.1f, 1e-6f);
    EXPECT_GT(mesh.offsetT[0], -0.1f);
    EXPECT_LT(mesh.offsetT[0], -0.08f);
    material->Release();
}

TEST_F(MeshTest, TexturedMeshLitByOneLight) {
    for (bool multitexture : {false, true}) {
        SCOPED_TRACE(multitexture ? "multitexture" : "one texture unit");
        UseMultitexture(multitexture);
        auto* textured = (new GLMaterial)->AddRef();
        textured->texture = Held<GLTexture>(RedGreenTexture());
        textured->diffuse = GLColor(1, 1, 1, 1);
        auto* blue = (new GLMaterial)->AddRef();
        blue->diffuse = GLColor(0.1f, 0.2f, 1.0f, 1);
        GLMesh first(Quad(-2.5f, 0.5f, -0.5f, 2.5f), textured);
        GLMesh untextured(Quad(0.5f, 0.5f, 2.5f, 2.5f), blue);
        GLMesh second(Quad(-1, -2.5f, 1, -0.5f), textured);
        textured->Release();
        blue->Release();

        Rgb lit[4];
        for (float lightZ : {1.0f, -1.0f}) {
            Prepare(lightZ);
            for (GLMesh* mesh : {&first, &untextured, &second})
                DrawChecked(*mesh, "lit mesh");
            ExpectStateRestored();
            if (lightZ > 0 && multitexture) SaveScreenshot("mesh_lit.png", kSize, kSize);
            const Rgb left = At(-2.0f, 1.5f), right = At(-1.0f, 1.5f), plain = At(1.5f, 1.5f),
                      again = At(0.5f, -1.5f);
            if (lightZ > 0) {
                lit[0] = left, lit[1] = right, lit[2] = plain, lit[3] = again;
                EXPECT_GT(left.r, 200);
                EXPECT_LT(left.g, 40);
                EXPECT_GT(right.g, 200);
                EXPECT_LT(right.r, 40);
                EXPECT_GT(plain.b, 200); // untextured: the material's own colour
                EXPECT_LT(plain.r, 60);
                EXPECT_GT(again.g, 200); // the texture is back for the next mesh
                EXPECT_LT(again.r, 40);
            } else {
                // Lit from behind, only the dim ambient light remains.
                EXPECT_LT(left.r * 4, lit[0].r);
                EXPECT_LT(plain.b * 4, lit[2].b);
            }
        }
    }
}

TEST_F(MeshTest, TransparentMeshAddsWithoutDepthAndRestoresTheState) {
    Prepare();
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto* red = (new GLMaterial)->AddRef();
    red->diffuse = GLColor(1, 0, 0, 1);
    red->emission = GLColor(0.5f, 0, 0, 1); // glows whichever way it is lit
    // Turned away from the camera: only visible with culling off.
    GLMesh mesh(Quad(-2, -2, 2, 2, true), red);
    red->Release();
    mesh.transparent = true;
    glNormal3f(0, 0, 1);
    DrawChecked(mesh, "transparent mesh");
    ExpectStateRestored();
    SaveScreenshot("mesh_transparent.png", kSize, kSize);
    const Rgb centre = At(0, 0);
    EXPECT_GE(centre.r, 126); // red is added...
    EXPECT_GE(centre.b, 127); // ...to the blue that was there
    EXPECT_LT(centre.b, 140);
    float depth = 0;
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
}

TEST_F(MeshTest, HaloShellLiesOutsideTheSurface) {
    auto* grey = (new GLMaterial)->AddRef();
    GLMesh mesh(Cube(), grey);
    grey->Release();
    mesh.haloColour = GLColor(1, 1, 0, 0.5f);
    for (float halo : {-1.0f, 0.5f}) {
        Prepare();
        mesh.halo = halo;
        DrawChecked(mesh, halo > 0 ? "halo" : "no halo");
        ExpectStateRestored();
        const Rgb inside = At(0, 0), rim = At(1.15f, 0), outside = At(1.6f, 0);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
        if (halo < 0) {
            EXPECT_EQ(rim.r + rim.g + rim.b, 0);
            EXPECT_GT(inside.r, 100); // the lit grey front face
        } else {
            SaveScreenshot("mesh_halo.png", kSize, kSize);
            EXPECT_NEAR(rim.r, 128, 3); // half of the halo colour over black
            EXPECT_NEAR(rim.g, 128, 3);
            EXPECT_EQ(rim.b, 0);
            EXPECT_LT(inside.b, inside.r - 50); // the shell lies over the surface
            EXPECT_GT(inside.b, 40);
        }
    }
}

// Every reflection and bump variant draws something of its own and leaves the state
// as it found it.
TEST_F(MeshTest, ReflectionAndBumpPassesRestoreTheState) {
    struct Variant {
        const char* what;
        bool multitexture, mask, bumped, halo;
    };
    const Variant variants[] = {
        {"reflection", false, false, false, false},
        {"masked reflection, one unit", false, true, false, false},
        {"masked reflection, two units", true, true, false, false},
        {"reflective halo", true, false, false, true},
        {"bump, one unit", false, false, true, false},
        {"bump, two units", true, false, true, false},
        {"bump and reflection, one unit", false, false, true, false},
        {"bump and masked reflection, two units", true, true, true, false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        UseMultitexture(v.multitexture);
        auto* material = (new GLBumpMaterial)->AddRef();
        material->diffuse = GLColor(0.2f, 0.2f, 0.2f, 1);
        material->texture = Held<GLTexture>(PlainTexture(255, 255, 255));
        material->reflectionMap = Held<GLTexture>(PlainTexture(255, 160, 0));
        material->reflectivity = 0.8f;
        if (v.mask) material->secondTexture = Held<GLTexture>(PlainTexture(255, 255, 255));
        if (v.bumped) {
            material->bumpStrength = 1.0f;
            material->SetBumpMap(new GLBumpMap(PlainTexture(200, 200, 200), PlainTexture(55, 55, 55)));
        }
        GLBumpedMesh mesh(Quad(-2, -2, 2, 2), material);
        material->Release();
        if (v.halo) mesh.halo = 0.1f;
        camera.lightDirectional = true;
        camera.lightVector = M3Vector(0, 0, 1);
        Prepare();
        DrawChecked(mesh, v.what);
        ExpectStateRestored();
        const Rgb centre = At(0, 0);
        EXPECT_GT(centre.r, centre.b + 20) << "the orange reflection shows";
    }
}

TEST_F(MeshTest, BumpedMeshWithoutBumpInputsDrawsLikeAMesh) {
    auto* material = (new GLMaterial)->AddRef();
    material->texture = Held<GLTexture>(RedGreenTexture());
    GLMesh plain(Cube(), material);
    GLBumpedMesh bumped(Cube(), material);
    material->Release();
    plain.RotateY(0.5f);
    plain.RotateX(0.4f);
    bumped.RotateY(0.5f);
    bumped.RotateX(0.4f);
    std::vector<unsigned char> pictures[2];
    GLMesh* meshes[2] = {&plain, &bumped};
    for (int i = 0; i < 2; ++i) {
        Prepare();
        DrawChecked(*meshes[i], i ? "bumped mesh without bump inputs" : "mesh");
        pictures[i] = ReadColour(kSize, kSize);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

} // namespace
