// splash_test.cpp — the splash scene (time limit, menu keys, picture drawn centred
// pixel for pixel, loading with and without the archive) and the demo application
// around it: the overlay font from the archive or the fallback font with its message,
// the three scenes in order, help lines forwarded, key 2 leaving for the fly-through.
// Runs on SDL's offscreen driver in a scratch folder holding fixture archives.
#include "app/SplashScene.h"
#include "data/DRImage.h"
#include "demo/Brakewater.h"
#include "platform/FrameClock.h"
#include "render/GLRenderer.h"
#include "render/GLTexturedFont.h"
#include "scenes/GameScene.h"
#include "scenes/IntroScene.h"
#include "support/Fixtures.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"
#include "support/MessageBoxRecorder.h"

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
class TestApp : public GLApp {
  public:
    bool InitScene() override { return true; }
    void ExitScene() override {}
};

// Runs the test inside a scratch folder (the scenes open "Brakewater!.dat" there).
class InFolder {
  public:
    InFolder() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) previous = buffer;
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
    }
    ~InFolder() {
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
    }
    void Archive(const std::vector<ZipEntry>& entries) {
        ASSERT_TRUE(WriteZip(dir.Path("Brakewater!.dat"), entries));
    }
    TempDir dir;
    std::string previous;
};

std::string SolidJpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> samples;
    for (int i = 0; i < w * h; ++i)
        samples.insert(samples.end(), {r, g, b});
    return EncodeJpeg(w, h, 3, samples);
}

std::string GreyGridPng() {
    return EncodePng(PngPicture(64, 64, 0 /* grey */, 8, std::vector<unsigned char>(64 * 64, 200)));
}

int Frame(SplashScene& splash, TestApp& app, float time) {
    totalTime = time;
    return splash.Update(&app);
}
} // namespace

TEST(Splash, TimeLimitCountsFromTheFirstFrame) {
    GLTestContext context;
    ASSERT_TRUE(context.Valid()) << context.Error();
    TestApp app;
    SplashScene splash;
    SplashScene::ResetStartTime();
    EXPECT_EQ(Frame(splash, app, 5.0f), 0); // the first frame starts the clock
    EXPECT_EQ(Frame(splash, app, 14.0f), 0);
    EXPECT_EQ(Frame(splash, app, 15.0f), 0); // exactly 10 s
    EXPECT_EQ(Frame(splash, app, 15.01f), 1);
    // Entered again later, it goes straight on to the intro.
    SplashScene again;
    EXPECT_EQ(Frame(again, app, 40.0f), 1);
}

TEST(Splash, KeysChooseTheNextScene) {
    GLTestContext context;
    ASSERT_TRUE(context.Valid()) << context.Error();
    TestApp app;
    SplashScene splash;
    SplashScene::ResetStartTime();
    EXPECT_EQ(Frame(splash, app, 0.0f), 0);

    app.keys[int('2')] = true;
    EXPECT_EQ(Frame(splash, app, 1.0f), 2);
    EXPECT_FALSE(app.keys[int('2')]);

    app.keys[int('1')] = app.keys[int('2')] = true; // both: the intro, and 2 stays held
    EXPECT_EQ(Frame(splash, app, 2.0f), 1);
    EXPECT_FALSE(app.keys[int('1')]);
    EXPECT_TRUE(app.keys[int('2')]);

    // A 2 in the frame the time runs out still leads to the intro.
    EXPECT_EQ(Frame(splash, app, 10.5f), 1);
    EXPECT_TRUE(app.keys[int('2')]);

    EXPECT_STREQ(splash.GetHelpLine(0), "[2] Start Fly-Through");
    EXPECT_STREQ(splash.GetHelpLine(1), "[1] Start Intro");
    EXPECT_EQ(splash.GetHelpLine(2), nullptr);
    EXPECT_EQ(splash.GetHelpLine(-1), nullptr);
}

TEST(Splash, LoadsThePictureOrRunsWithoutIt) {
    GLTestContext context;
    ASSERT_TRUE(context.Valid()) << context.Error();
    TestApp app;
    InFolder folder;
    SplashScene splash;

    // No archive: false, no picture, the menu all the same.
    EXPECT_FALSE(splash.Load(&app));
    EXPECT_EQ(splash.image, nullptr);
    EXPECT_EQ(app.helpMode, 2);
    EXPECT_FALSE(app.showFps);
    splash.Unload(&app);
    EXPECT_EQ(app.helpMode, 1);
    EXPECT_TRUE(app.showFps);
    splash.Unload(&app); // harmless twice

    folder.Archive({{"other.png", GreyGridPng()}});
    EXPECT_TRUE(splash.Load(&app));
    EXPECT_EQ(splash.image, nullptr);

    folder.Archive({{"LOADING.JPG", SolidJpeg(24, 10, 200, 0, 0)}});
    EXPECT_TRUE(splash.Load(&app));
    ASSERT_NE(splash.image, nullptr);
    EXPECT_EQ(splash.image->width, 24);
    EXPECT_EQ(splash.image->height, 10);
    splash.Unload(&app);
    EXPECT_EQ(splash.image, nullptr);
}

TEST(Splash, DrawsThePicturePixelForPixelInTheMiddle) {
    GLTestContext context(64, 48);
    ASSERT_TRUE(context.Valid()) << context.Error();
    glViewport(0, 0, 64, 48);
    GLRenderer::SetDefaultState();
    glClearColor(0, 0, 0, 1);
    TestApp app;
    app.width = 64;
    app.height = 48;
    SplashScene splash;
    // 16 × 8 pixels; the first row in memory is green, the rest red.
    splash.image.reset(new DRImage(false, false, true));
    splash.image->width = 16;
    splash.image->height = 8;
    splash.image->pixels = static_cast<unsigned char*>(std::malloc(16 * 8 * 3));
    for (int i = 0; i < 16 * 8; ++i) {
        unsigned char* p = splash.image->pixels + 3 * i;
        p[0] = i < 16 ? 0 : 255;
        p[1] = i < 16 ? 255 : 0;
        p[2] = 0;
    }
    // A perspective projection and a moved model-view, as a resize and a frame leave them.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.3f, 0, -2);
    glEnable(GL_DEPTH_TEST); // over a depth buffer nearer than the picture
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    totalTime = 0.0f;
    SplashScene::ResetStartTime();
    GLStateCheck state;
    EXPECT_EQ(splash.Update(&app), 0);
    state.Expect("splash");

    std::vector<unsigned char> pixels(64 * 48 * 4);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) {
        return std::string(reinterpret_cast<char*>(&pixels[size_t(y * 64 + x) * 4]), 3);
    };
    const std::string black(3, '\0'), red("\xff\0\0", 3), green("\0\xff\0", 3);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 24 && x < 40 && y >= 20 && y < 28;
            const std::string& want = !inside ? black : (y == 20 ? green : red);
            wrong += at(x, y) != want;
        }
    EXPECT_EQ(wrong, 0) << "centre " << int(pixels[(24 * 64 + 32) * 4]);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    splash.Unload(&app);
}

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.width = app.modeWidth = 320;
        app.height = app.modeHeight = 240;
        app.colorBits = 32;
        app.depthBits = 24;
        app.stencilBits = 8;
        SplashScene::ResetStartTime();
    }
    void TearDown() override { app.Destroy(); }
    Brakewater app;
};

TEST_F(ApplicationTest, StartsAtTheSplashWithTheFontFromTheArchive) {
    InFolder folder;
    folder.Archive({{"font.png", GreyGridPng()}, {"loading.jpg", SolidJpeg(32, 16, 0, 0, 255)}});
    MessageBoxRecorder boxes;
    ASSERT_TRUE(app.Create());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_STREQ(app.GetTitle(), "\"Brakewater!\" (Corvane III Demo)");

    auto* font = dynamic_cast<GLTexturedFont*>(app.font.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->height, 16);
    EXPECT_EQ(font->width, 16);
    EXPECT_EQ(font->advance, 10);
    ASSERT_NE(font->texture, nullptr);

    ASSERT_EQ(app.sceneManager.scenes.count, 3);
    EXPECT_NE(dynamic_cast<SplashScene*>(app.sceneManager.scenes[0]), nullptr);
    EXPECT_NE(dynamic_cast<IntroScene*>(app.sceneManager.scenes[1]), nullptr);
    EXPECT_NE(dynamic_cast<GameScene*>(app.sceneManager.scenes[2]), nullptr);
    EXPECT_EQ(app.sceneManager.current, 0);
    EXPECT_EQ(app.helpMode, 2);
    EXPECT_STREQ(app.GetHelpLine(1), "[1] Start Intro");

    // One frame: the blue picture in the middle of a black window.
    totalTime = 0.0f;
    app.DrawScene();
    app.Render();
    unsigned char centre[4] = {}, outside[4] = {};
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    glReadPixels(160 + 17, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
    EXPECT_GT(centre[2], 200);
    EXPECT_LT(centre[0], 40);
    EXPECT_EQ(outside[2], 0);

    app.keys[int('2')] = true;
    app.DrawScene();
    EXPECT_EQ(app.sceneManager.current, 2);
    EXPECT_EQ(app.helpMode, 1);
    EXPECT_TRUE(app.showFps);
    EXPECT_STREQ(app.GetHelpLine(0), "[F1]    Help"); // the fly-through's own
}

TEST_F(ApplicationTest, WithoutAnArchiveItSaysSoAndUsesTheFallbackFont) {
    InFolder folder;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(app.Create());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error Loading DAT File");
    EXPECT_EQ(boxes.boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Error);
    ASSERT_NE(app.font, nullptr);
    EXPECT_FALSE(app.font->IsTextured());
    EXPECT_EQ(app.font->advance, 8);
    EXPECT_EQ(app.sceneManager.scenes.count, 3);
    totalTime = 0.0f;
    app.DrawScene(); // a black splash with its menu
    app.Render();
    EXPECT_EQ(app.sceneManager.current, 0);
}

TEST_F(ApplicationTest, ArchiveWithoutFontPictureGivesTheFallbackFontQuietly) {
    InFolder folder;
    folder.Archive({{"loading.jpg", SolidJpeg(8, 8, 0, 0, 255)}});
    MessageBoxRecorder boxes;
    ASSERT_TRUE(app.Create());
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_NE(app.font, nullptr);
    EXPECT_FALSE(app.font->IsTextured());

    // The full-screen switch's rebuild starts again at the splash with new scenes.
    app.keys[int('2')] = true;
    totalTime = 0.0f;
    app.DrawScene();
    EXPECT_EQ(app.sceneManager.current, 2);
    app.Destroy();
    ASSERT_TRUE(app.Create());
    EXPECT_EQ(app.sceneManager.current, 0);
    EXPECT_EQ(app.helpMode, 2);
}
