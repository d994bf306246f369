// font_test.cpp — fonts on a headless OpenGL context: cell arithmetic, the textured
// font's quads (read back through feedback mode), 3D text lines sharing an outline
// font, a line compiled into one list drawing what the glyph lists draw, and outline
// glyphs: closed, consistently wound geometry, front faces towards the viewer, holes
// left open (compared with FreeType's own rendering), and cell increments equal to
// FreeType's advances.
#include "data/DRImage.h"
#include "render/FontMatcher.h"
#include "render/GLBitmapFont.h"
#include "render/GLCamera.h"
#include "render/GLRenderer.h"
#include "render/GLText.h"
#include "render/GLTexturedFont.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {
class PlainFont : public GLFont {
  public:
    using GLFont::GLFont;
    void SetPosition(float, float, float) override {}
    bool IsTextured() override { return false; }
};

struct Vertex {
    float x, y, z, s, t;
};

// Polygons drawn by `draw`, as feedback mode reports them (window coordinates).
std::vector<std::vector<Vertex>> Feedback(const std::function<void()>& draw, bool textured) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), textured ? GL_3D_COLOR_TEXTURE : GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<Vertex>> polygons;
    const int stride = textured ? 3 + 4 + 4 : 3;
    for (GLint i = 0; i < used;) {
        const auto token = GLint(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const auto n = GLint(buffer[size_t(i++)]);
            std::vector<Vertex> polygon;
            for (GLint k = 0; k < n; ++k, i += stride) {
                const GLfloat* v = &buffer[size_t(i)];
                polygon.push_back({v[0], v[1], v[2], textured ? v[7] : 0.0f, textured ? v[8] : 0.0f});
            }
            polygons.push_back(polygon);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return polygons;
}

float Round(float v) {
    return std::round(v * 1024.0f) / 1024.0f;
}

void Ortho(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
} // namespace

TEST(Font, AdvanceFollowsWidthOrHalfHeight) {
    GLTestContext context;
    ASSERT_TRUE(context.Valid()) << context.Error();
    const struct {
        int height, width, advance, expected;
    } cases[] = {{16, 0, 0, 8}, {16, 16, 10, 10}, {24, 0, 0, 12}, {16, 12, 0, 12}};
    for (const auto& c : cases) {
        PlainFont font(c.height, c.width, c.advance);
        EXPECT_EQ(font.advance, c.expected) << c.height << " " << c.width << " " << c.advance;
        EXPECT_EQ(font.width, c.width);
        EXPECT_NE(font.listBase, 0);
    }
}

TEST(Font, TexturedFontDrawsGridCellsUprightAndAdvances) {
    GLTestContext context(200, 100);
    ASSERT_TRUE(context.Valid()) << context.Error();
    Ortho(200, 100);
    GLTexturedFont font(16, 16, 10, nullptr);
    EXPECT_TRUE(font.IsTextured());
    EXPECT_EQ(font.firstChar, 32);
    const auto polygons = Feedback(
        [&] {
            font.Begin();
            font.SetPosition(20, 30, 0);
            glCallLists(3, GL_UNSIGNED_BYTE, "A B");
        },
        true);
    // Each quad comes back as its two triangles.
    ASSERT_EQ(polygons.size(), 6u);
    const float d = 1.0f / 16;
    const struct {
        float u, v, x;
    } expected[] = {{1 * d, 2 * d, 20}, {0, 0, 30}, {2 * d, 2 * d, 40}}; // A = cell 33, space 0, B 34
    for (size_t i = 0; i < 3; ++i) {
        std::set<std::array<float, 4>> corners;
        for (size_t half = 0; half < 2; ++half)
            for (const Vertex& v : polygons[2 * i + half])
                corners.insert({Round(v.x), Round(v.y), Round(v.s), Round(v.t)});
        const float x = expected[i].x, u = expected[i].u, v = expected[i].v;
        const std::set<std::array<float, 4>> want = {
            {x, 30, u, v + d}, {x + 15, 30, u + d, v + d}, {x + 15, 45, u + d, v}, {x, 45, u, v}};
        EXPECT_EQ(corners, want) << "character " << i;
    }
}

TEST(Font, BitmapFontOfAnUnknownFaceStillDrawsText) {
    GLTestContext context(128, 32);
    ASSERT_TRUE(context.Valid()) << context.Error();
    Ortho(128, 32);
    for (const char* face : {"Arial", "No Such Face At All"}) {
        GLBitmapFont font(nullptr, face, 16, 0, 700, false);
        EXPECT_EQ(font.advance, 8);
        EXPECT_FALSE(font.IsTextured());
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glDisable(GL_TEXTURE_2D);
        font.Begin();
        font.SetPosition(4, 8, 0);
        glCallLists(4, GL_UNSIGNED_BYTE, "HHHH");
        std::vector<unsigned char> pixels(128 * 32 * 4);
        glReadPixels(0, 0, 128, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0, maxX = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x)
                if (pixels[size_t(y * 128 + x) * 4] > 128) {
                    ++lit;
                    maxX = std::max(maxX, x);
                }
        EXPECT_GT(lit, 40) << face;
        EXPECT_GT(maxX, 40) << face << ": the raster position moves on after each glyph";
    }
}

TEST(Font, TextLinesShareTheirOutlineFont) {
    GLTestContext context;
    ASSERT_TRUE(context.Valid()) << context.Error();
    auto* font = new GLOutlineFont(nullptr, "Verdana", 24, 0, 0.15f, 700, false);
    const GLuint lists = GLuint(font->listBase);
    auto* empty = new GLText("", font, nullptr);
    EXPECT_EQ(empty->radius, 0.0f);
    auto* line = new GLText("AV", font, nullptr);
    EXPECT_FLOAT_EQ(line->radius,
                    (font->glyphMetrics[int('A')].cellIncX + font->glyphMetrics[int('V')].cellIncX) / 2);
    EXPECT_GT(line->radius, 0.5f);
    EXPECT_EQ(font->refCount, 2);
    delete empty;
    EXPECT_EQ(font->refCount, 1);
    EXPECT_TRUE(glIsList(lists));
    delete line; // the last holder: lists and font go
    EXPECT_FALSE(glIsList(lists));
}

TEST(Font, LineListDrawsWhatTheGlyphListsDrawInTurn) {
    GLTestContext context(256, 64);
    ASSERT_TRUE(context.Valid()) << context.Error();
    auto* font = new GLOutlineFont(nullptr, "Verdana", 24, 0, 0.15f, 700, false);
    font->AddRef();
    Ortho(256, 64);
    glDisable(GL_CULL_FACE); // every face, walls and backs included
    const char* text = "Wg, A!";
    auto feedback = [&](const std::function<void()>& draw) {
        return Feedback(
            [&] {
                glLoadIdentity();
                glTranslatef(4, 20, 0);
                glScalef(30, 30, 30);
                draw();
            },
            false);
    };
    const auto perGlyph = feedback([&] {
        font->Begin();
        glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    });
    const GLuint line = font->CompileLine(text);
    ASSERT_NE(line, 0u);
    GLfloat before[16], after[16];
    const auto inOne = feedback([&] {
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        glCallList(line);
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
    });
    EXPECT_TRUE(std::equal(before, before + 16, after)) << "the line list moves the matrix";
    ASSERT_GT(perGlyph.size(), 100u);
    ASSERT_EQ(inOne.size(), perGlyph.size());
    int moved = 0;
    for (size_t i = 0; i < perGlyph.size(); ++i) {
        ASSERT_EQ(inOne[i].size(), perGlyph[i].size()) << "polygon " << i;
        for (size_t k = 0; k < perGlyph[i].size(); ++k) {
            const Vertex &a = perGlyph[i][k], &b = inOne[i][k];
            moved +=
                std::fabs(a.x - b.x) > 1e-3f || std::fabs(a.y - b.y) > 1e-3f || std::fabs(a.z - b.z) > 1e-5f;
        }
    }
    EXPECT_EQ(moved, 0);
    glDeleteLists(line, 1);
    font->Release();
}

class OutlineGlyph : public ::testing::TestWithParam<char> {};

TEST_P(OutlineGlyph, IsClosedFacesTheViewerAndKeepsItsHolesOpen) {
    const unsigned char code = static_cast<unsigned char>(GetParam());
    constexpr int kSize = 96, kEm = 64, kOx = 10, kOy = 20;
    GLTestContext context(kSize, kSize);
    ASSERT_TRUE(context.Valid()) << context.Error();
    auto* font = new GLOutlineFont(nullptr, "Arial", 24, 0, 0.2f, 700, false);
    font->AddRef();

    // Closed and consistently wound: every directed edge is matched by its reverse.
    Ortho(kSize, kSize);
    glDisable(GL_CULL_FACE);
    const auto polygons = Feedback(
        [&] {
            glTranslatef(kOx, kOy, 0); // inside the view: clipping would cut edges
            glScalef(kEm, kEm, kEm);
            glCallList(GLuint(font->listBase) + code);
        },
        false);
    ASSERT_GT(polygons.size(), 10u);
    std::map<std::array<float, 6>, int> edges;
    for (const auto& p : polygons)
        for (size_t i = 0; i < p.size(); ++i) {
            const Vertex &a = p[i], &b = p[(i + 1) % p.size()];
            ++edges[{a.x, a.y, a.z, b.x, b.y, b.z}];
        }
    int unmatched = 0;
    for (const auto& [e, n] : edges) {
        const auto reverse = edges.find({e[3], e[4], e[5], e[0], e[1], e[2]});
        if (reverse == edges.end() || reverse->second != n) ++unmatched;
    }
    EXPECT_EQ(unmatched, 0) << "of " << edges.size() << " edges";

    // Seen from the front with back faces culled, the glyph covers what FreeType
    // covers and leaves out what it leaves out (the counters of O and B included).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glLoadIdentity();
    glTranslatef(kOx, kOy, 0);
    glScalef(kEm, kEm, kEm);
    glCallList(GLuint(font->listBase) + code);
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    const FontMatch match = MatchFont("Arial", 700, false);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, match.file.c_str(), match.index, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, kEm);
    ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    int inside = 0, outside = 0, wrong = 0;
    for (int row = 0; row < int(bitmap.rows); ++row)
        for (int col = 0; col < int(bitmap.width); ++col) {
            const int coverage = bitmap.buffer[row * bitmap.pitch + col];
            const int px = kOx + face->glyph->bitmap_left + col;
            const int py = kOy + face->glyph->bitmap_top - row - 1;
            ASSERT_TRUE(px >= 0 && px < kSize && py >= 0 && py < kSize);
            const bool lit = pixels[size_t(py * kSize + px) * 4] > 128;
            if (coverage >= 250) ++inside, wrong += !lit;
            if (coverage == 0) ++outside, wrong += lit;
        }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 50);
    EXPECT_EQ(wrong, 0);

    // Cell increments are FreeType's advances in em units.
    FT_Load_Char(face, code, FT_LOAD_NO_SCALE);
    EXPECT_FLOAT_EQ(font->glyphMetrics[code].cellIncX, float(face->glyph->advance.x) / face->units_per_EM);
    EXPECT_EQ(font->glyphMetrics[code].cellIncY, 0.0f);
    EXPECT_GT(font->glyphMetrics[code].blackBoxY, 0.5f);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    font->Release();
}

INSTANTIATE_TEST_SUITE_P(Letters, OutlineGlyph, ::testing::Values('O', 'B', 'g'));

TEST(Font, TextLineIsDrawnCentredOnItsOriginAndRestoresState) {
    constexpr int kSize = 64;
    GLTestContext context(kSize, kSize);
    ASSERT_TRUE(context.Valid()) << context.Error();
    auto* font = new GLOutlineFont(nullptr, "Courier New", 24, 0, 0.2f, 700, false);
    auto* material = new GLMaterial;
    material->emission = GLColor(1, 1, 1, 1); // lit or not, the letters come out white
    GLText line("II", font, material);
    GLText empty("", font, nullptr);
    // The same line with a sphere-mapped reflection over it.
    DRImage picture(false, false, true);
    picture.width = picture.height = 4;
    picture.pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 3));
    std::fill(picture.pixels, picture.pixels + 4 * 4 * 3, 200);
    auto* shiny = new GLMaterial;
    shiny->emission = GLColor(1, 1, 1, 1);
    shiny->reflectionMap = Held<GLTexture>(new GLTexture(&picture, true));
    shiny->reflectivity = 0.5f;
    GLText reflective("II", font, shiny);
    GLCamera camera;

    auto litColumns = [&](GLText& text) {
        GLRenderer::SetDefaultState();
        Ortho(kSize, kSize);
        glTranslatef(kSize / 2.0f, 16, 0);
        glScalef(20, 20, 20);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        GLStateCheck state;
        text.Draw(camera);
        state.Expect(text.material->IsReflective() ? "reflective text" : "text");
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CCW);
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<int> columns;
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y)
                if (pixels[size_t(y * kSize + x) * 4] > 128) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    EXPECT_TRUE(litColumns(empty).empty());
    const std::vector<int> columns = litColumns(line);
    ASSERT_FALSE(columns.empty());
    // Two monospaced cells of 0.6 em, centred: 12 pixels each side of the middle.
    EXPECT_NEAR(line.radius, 0.6f, 0.01f);
    EXPECT_NEAR((columns.front() + columns.back()) / 2.0, kSize / 2.0, 1.5);
    EXPECT_EQ(litColumns(reflective), columns);
}
