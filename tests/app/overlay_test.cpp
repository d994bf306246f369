// overlay_test.cpp — the window's overlays read back through OpenGL feedback mode: a
// recording font marks every text start and passes each character through, so the
// test sees which text lands where; the console panel comes back as a polygon. Covers
// the help modes, the frame-rate counter and the console panel of an 800-pixel window.
#include "app/GLApp.h"
#include "data/DRImage.h"
#include "platform/FrameClock.h"
#include "render/GLBitmapFont.h"
#include "render/GLRenderer.h"
#include "render/GLTexturedFont.h"
#include "script/GLConsole.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr GLfloat kTextStart = 1000.0f;

// Character height 16, advance 10, like the overlay font made from the archive.
class RecordingFont : public GLFont {
  public:
    RecordingFont() : GLFont(16, 16, 10) {
        for (int i = 0; i < 256; ++i) {
            glNewList(GLuint(listBase + i), GL_COMPILE);
            glPassThrough(GLfloat(i));
            glEndList();
        }
    }
    void SetPosition(float x, float y, float) override {
        starts.emplace_back(x, y);
        glPassThrough(kTextStart);
    }
    bool IsTextured() override { return true; }
    std::vector<std::pair<float, float>> starts;
};

class OverlayApp : public GLApp {
  public:
    bool InitScene() override { return true; }
    void ExitScene() override {}
    const char* GetHelpLine(int index) override {
        return index < int(helpLines.size()) ? helpLines[size_t(index)].c_str() : nullptr;
    }
    std::vector<std::string> helpLines;
};

struct Text {
    float x, y;
    std::string text;
    bool operator==(const Text& o) const { return x == o.x && y == o.y && text == o.text; }
};
std::ostream& operator<<(std::ostream& out, const Text& t) {
    return out << "(" << t.x << ", " << t.y << ") \"" << t.text << "\"";
}

struct Overlay {
    std::vector<Text> texts;
    std::vector<std::set<std::pair<int, int>>> polygons; // corners in window pixels
};

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(context.Valid()) << context.Error();
        glViewport(0, 0, 800, 600);
        GLRenderer::SetDefaultState();
        font = new RecordingFont;
        app.font.reset(font);
        app.width = 800;
        app.height = 600;
        app.helpMode = 0;
        app.showFps = false;
        app.showConsole = false;
    }
    void TearDown() override { app.font.reset(); }

    // One overlay pass of the renderer, as feedback.
    Overlay Draw() {
        font->starts.clear();
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        GLStateCheck state;
        app.Render();
        state.Expect("overlay pass");
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer too small";
        Overlay overlay;
        size_t start = 0;
        for (GLint i = 0; i < used;) {
            const auto token = GLint(buffer[size_t(i++)]);
            if (token == GL_PASS_THROUGH_TOKEN) {
                const GLfloat value = buffer[size_t(i++)];
                if (value == kTextStart) {
                    const auto [x, y] = font->starts.at(start++);
                    overlay.texts.push_back({x, y, ""});
                } else {
                    overlay.texts.back().text += char(int(value));
                }
            } else if (token == GL_POLYGON_TOKEN) {
                const auto n = GLint(buffer[size_t(i++)]);
                std::set<std::pair<int, int>> corners;
                for (GLint k = 0; k < n; ++k, i += 2)
                    corners.insert(
                        {int(std::lround(buffer[size_t(i)])), int(std::lround(buffer[size_t(i + 1)]))});
                overlay.polygons.push_back(corners);
            } else {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
        }
        return overlay;
    }

    GLTestContext context{800, 600};
    OverlayApp app;
    RecordingFont* font = nullptr;
};

const std::vector<std::string> kKeys = {"[F11] Fullscreen/Windowed",  "[F10] Release/Acquire Mouse",
                                        "[F9]  On/Off Vertical Sync", "[F5]  Suspend/Resume Script",
                                        "[F3]  Show/Hide Console",    "[F2]  Show/Hide FPS",
                                        "[F1]  Show/Hide Help",       "[ESC] Quit"};
} // namespace

TEST_F(OverlayTest, HelpModesPlaceTheirLines) {
    app.helpLines = {"[2] Start Fly-Through", "[1] Start Intro"};

    app.helpMode = 1;
    EXPECT_EQ(Draw().texts, (std::vector<Text>{{8, 48, "[F1]  Show/Hide Help"}}));

    app.helpMode = 2;
    EXPECT_EQ(Draw().texts,
              (std::vector<Text>{{8, 40, "[2] Start Fly-Through"}, {8, 56, "[1] Start Intro"}}));

    // Keys from y = 2H + c upwards, an empty line, then the scene's lines.
    app.helpMode = 3;
    std::vector<Text> expected;
    for (size_t k = 0; k < kKeys.size(); ++k)
        expected.push_back({8, float(40 + 16 * k), kKeys[k]});
    expected.push_back({8, 184, "[2] Start Fly-Through"});
    expected.push_back({8, 200, "[1] Start Intro"});
    EXPECT_EQ(Draw().texts, expected);

    app.helpMode = 0;
    EXPECT_TRUE(Draw().texts.empty());
}

TEST_F(OverlayTest, SceneWithoutHelpLinesShowsNothingInMode2) {
    app.helpMode = 2;
    const Overlay overlay = Draw();
    EXPECT_TRUE(overlay.texts.empty());
    EXPECT_TRUE(overlay.polygons.empty());
}

TEST_F(OverlayTest, ConsolePanelOfAn800PixelWindow) {
    ASSERT_NE(console, nullptr);
    console->PutString("panel line\n");
    app.showConsole = true;
    const Overlay overlay = Draw();

    // The panel is one quad (or the two triangles it is split into).
    std::set<std::pair<int, int>> corners;
    for (const auto& p : overlay.polygons)
        corners.insert(p.begin(), p.end());
    EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{180, 8}, {790, 8}, {790, 504}, {180, 504}}));

    ASSERT_EQ(overlay.texts.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(overlay.texts[size_t(i)], (Text{180, float(16 + (29 - i) * 16), console->GetLine(i)})) << i;
    EXPECT_EQ(overlay.texts[0].y, 480);
    EXPECT_NE(overlay.texts[28].text.find("panel line"), std::string::npos) << overlay.texts[28].text;
}

TEST_F(OverlayTest, ControlCharactersInConsoleLinesAreDrawnAsBlanks) {
    console->PutString("bell\x07"
                       "and\x01"
                       "more\n");
    app.showConsole = true;
    const Overlay overlay = Draw();
    bool found = false;
    for (const Text& t : overlay.texts)
        found = found || t.text == "bell and more";
    EXPECT_TRUE(found);
}

TEST_F(OverlayTest, FrameRateAppearsAfterTwoSecondsAtSteadySixty) {
    app.showFps = true;
    for (int frame = 0; frame <= 120; ++frame) {
        totalTime = float(frame) / 60.0f;
        const Overlay overlay = Draw();
        ASSERT_EQ(overlay.texts.size(), 1u);
        EXPECT_EQ(overlay.texts[0].x, 8);
        EXPECT_EQ(overlay.texts[0].y, 8);
        if (frame < 120)
            ASSERT_EQ(overlay.texts[0].text, "") << "frame " << frame;
        else
            EXPECT_EQ(overlay.texts[0].text, "60 fps");
    }
    // Counting stands still while the counter is hidden, and the text stays.
    app.showFps = false;
    totalTime = 3.0f;
    Draw();
    app.showFps = true;
    totalTime = 2.5f;
    EXPECT_EQ(Draw().texts[0].text, "60 fps");
}

// Every part shown, with each kind of font the window uses: the pass leaves the state
// as it found it.
TEST_F(OverlayTest, EveryPartWithEachFontLeavesTheState) {
    console->PutString("panel line\n");
    app.helpMode = 3;
    app.showFps = true;
    app.showConsole = true;
    app.notice = "Saved";
    app.noticeUntil = totalTime + 10.0f;
    DRImage grid(true, false, true);
    grid.width = grid.height = 16;
    grid.pixels = static_cast<unsigned char*>(std::malloc(16 * 16 * 4));
    for (int i = 0; i < 16 * 16 * 4; ++i)
        grid.pixels[i] = static_cast<unsigned char>(i % 3 ? 255 : 0);
    struct {
        std::unique_ptr<GLFont> font;
        const char* what;
    } cases[] = {
        {std::make_unique<GLBitmapFont>(nullptr, "Arial", 16, 0, 700, false), "bitmap font"},
        {std::make_unique<GLTexturedFont>(16, 16, 10, new GLTexture(&grid, false)), "textured font"},
    };
    std::unique_ptr<GLFont> recording = std::move(app.font);
    for (auto& c : cases) {
        app.font = std::move(c.font);
        GLStateCheck state;
        app.Render();
        state.Expect(c.what);
    }
    app.font = std::move(recording);
}
