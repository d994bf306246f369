// glwin_test.cpp — the window procedure driven by posted messages (key table with
// auto-repeat, mouse capture, console routing, activation, size, close), and the
// window's life on SDL's offscreen driver: Create and Destroy, their failure
// messages, the main loop with the full-screen switch and its exit codes, and F12's
// picture of the frame with its notice line.
#include "app/GLApp.h"
#include "app/GLScreenshot.h"
#include "platform/FrameClock.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "platform/VirtualKeys.h"
#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "script/GLConsole.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
class TestApp : public GLApp {
  public:
    bool InitScene() override {
        ++inits;
        return initResult;
    }
    void ExitScene() override { ++exits; }
    void DrawScene() override {
        GLApp::DrawScene();
        ++frames;
        windows.push_back(hwnd);
        if (onFrame) onFrame(frames);
    }
    bool initResult = true;
    int inits = 0, exits = 0, frames = 0;
    std::vector<PlatformWindow*> windows;
    std::function<void(int)> onFrame;
};

void Pump() {
    Message m;
    while (TakeMessage(m))
        DeliverMessage(m);
}

std::vector<int> swapIntervals;
bool RecordSwapInterval(int interval) {
    swapIntervals.push_back(interval);
    return true;
}

// Records message boxes and answers questions with `answer`.
struct Boxes {
    explicit Boxes(int answer = kMessageBoxOk) {
        SetMessageBoxHook(
            [this, answer](const char* text, const char* caption, MessageBoxIcon, MessageBoxButtons) {
                shown.push_back(std::string(caption) + ": " + text);
                return answer;
            });
    }
    ~Boxes() { SetMessageBoxHook(nullptr); }
    std::vector<std::string> shown;
};
} // namespace

class WindowProcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DiscardMessages();
        skipMouseMessage = false;
        WindowDesc desc;
        desc.messageOnly = true;
        desc.procedure = &GLWin::WndProc;
        desc.createParam = &app;
        window = OpenGLWindow(desc, PixelFormat()).window;
        ASSERT_NE(window, nullptr);
        app.hwnd = window;
        app.centerX = 400;
        app.centerY = 300;
    }
    void TearDown() override {
        app.hwnd = nullptr;
        CloseGLWindow(window);
        DiscardMessages();
        glExtensions = GLExtensions();
    }
    void Post(WindowMessage id, WParam wParam = 0, LParam lParam = 0) {
        PostWindowMessage(window, id, wParam, lParam);
    }
    void Key(int key, bool repeat = false) {
        Post(WindowMessage::KeyDown, WParam(key), repeat ? kKeyRepeatFlag : 0);
    }

    TestApp app;
    PlatformWindow* window = nullptr;
};

TEST_F(WindowProcTest, EveryKeyDownActsAutoRepeatsIncluded) {
    glExtensions.wglSwapIntervalEXT = &RecordSwapInterval;
    swapIntervals.clear();
    struct Case {
        int key;
        std::function<int()> state;
        std::vector<int> afterEachPress; // first press, then two auto-repeats
    } cases[] = {
        {kKeyF1, [&] { return int(app.helpMode); }, {3, 0, 3}},
        {kKeyF2, [&] { return int(app.showFps); }, {0, 1, 0}},
        {kKeyF3, [&] { return int(app.showConsole); }, {1, 0, 1}},
        {kKeyF9, [&] { return int(app.vsync); }, {1, 0, 1}},
        {kKeyF10, [&] { return int(app.mouseCaptured); }, {1, 0, 1}},
        {kKeyF11, [&] { return int(app.keys[kKeyF11]); }, {1, 1, 1}}, // the loop acts on it
    };
    for (Case& c : cases) {
        for (size_t press = 0; press < c.afterEachPress.size(); ++press) {
            Key(c.key, press > 0);
            Pump();
            EXPECT_TRUE(app.keys[c.key]);
            EXPECT_EQ(c.state(), c.afterEachPress[press]) << "key " << c.key << " press " << press;
        }
        Post(WindowMessage::KeyUp, WParam(c.key));
        Pump();
        EXPECT_FALSE(app.keys[c.key]);
        app.showConsole = false; // F3 left it on; keep the others unrouted
    }
    EXPECT_EQ(swapIntervals, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(app.running);
    Key(kKeyEscape);
    Pump();
    EXPECT_FALSE(app.running);
}

TEST_F(WindowProcTest, F5SuspendsAndResumesARunningScript) {
    console->interpreter.running = true;
    console->suspended = false;
    Key(kKeyF5);
    Pump();
    EXPECT_TRUE(console->suspended);
    Key(kKeyF5, true);
    Pump();
    EXPECT_FALSE(console->suspended);
    console->interpreter.running = false;
}

TEST_F(WindowProcTest, CapturedMouseCountsEveryOtherMessage) {
    app.mouseCaptured = false;
    Post(WindowMessage::MouseMove, 0, PackWords(410, 290));
    Pump();
    EXPECT_EQ(app.mouseDX, 0); // swallowed
    EXPECT_FALSE(skipMouseMessage);

    app.mouseCaptured = true;
    Post(WindowMessage::MouseMove, 0, PackWords(410, 290)); // right 10, up 10
    Post(WindowMessage::MouseMove, 0, PackWords(0, 0));     // the re-centring move: skipped
    Post(WindowMessage::LeftButtonDown, kMouseLeft, PackWords(395, 305));
    Pump();
    EXPECT_EQ(app.mouseDX, 10 - 5);
    EXPECT_EQ(app.mouseDY, 10 - 5);
    EXPECT_EQ(app.mouseButtons, int32_t(kMouseLeft));
    EXPECT_TRUE(skipMouseMessage);
}

TEST_F(WindowProcTest, TypedCharactersGoToTheShownConsole) {
    auto currentLine = [] { return std::string(console->GetLine(GLConsole::kLines - 1)); };
    const std::string before = currentLine();

    // Panel hidden: the key stays held and the console hears nothing.
    Key('A');
    Post(WindowMessage::Char, 'a');
    Pump();
    EXPECT_TRUE(app.keys[int('A')]);
    EXPECT_EQ(currentLine(), before);
    Post(WindowMessage::KeyUp, 'A');

    // Panel shown: the key's character goes to the console, the key is not held.
    app.showConsole = true;
    Key('B');
    Post(WindowMessage::Char, 'b');
    Pump();
    EXPECT_FALSE(app.keys[int('B')]);
    const std::string typed = currentLine();
    ASSERT_GE(typed.size(), 2u);
    EXPECT_EQ(typed.substr(typed.size() - 2), "b_");

    // A running, unsuspended script: characters are ignored.
    console->interpreter.running = true;
    console->suspended = false;
    Key('C');
    Post(WindowMessage::Char, 'c');
    Pump();
    EXPECT_EQ(currentLine(), typed);
    console->interpreter.running = false;

    // Function keys keep working and leave the next message alone.
    Key(kKeyF2);
    Post(WindowMessage::Char, 'd');
    Message next;
    ASSERT_TRUE(TakeMessage(next));
    DeliverMessage(next);
    EXPECT_FALSE(app.showFps);
    ASSERT_TRUE(TakeMessage(next));
    EXPECT_EQ(next.id, WindowMessage::Char);
    console->KeyChar(8); // take the typed "b" back out
}

TEST_F(WindowProcTest, ActivateSizeAndClose) {
    Post(WindowMessage::Activate, kActivateActive);
    Pump();
    EXPECT_TRUE(app.active);
    Post(WindowMessage::Activate, kActivateInactive | (WParam(1) << 16)); // minimised
    Pump();
    EXPECT_FALSE(app.active);
    Post(WindowMessage::Activate, kActivateInactive); // lost focus but visible: frames go on
    Pump();
    EXPECT_TRUE(app.active);

    Post(WindowMessage::Size, 0, PackWords(801, 0));
    Pump();
    EXPECT_EQ(app.width, 801);
    EXPECT_EQ(app.height, 1);
    EXPECT_EQ(app.centerX, 400);
    EXPECT_EQ(app.centerY, 0);

    Post(WindowMessage::Close);
    Message m;
    ASSERT_TRUE(TakeMessage(m));
    DeliverMessage(m);
    ASSERT_TRUE(TakeMessage(m));
    EXPECT_EQ(m.id, WindowMessage::Quit);
    EXPECT_EQ(m.wParam, WParam(0));
}

class WindowLifeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DiscardMessages();
        app.width = app.modeWidth = 320;
        app.height = app.modeHeight = 240;
        app.colorBits = 32;
        app.depthBits = 24;
        app.stencilBits = 8;
    }
    void TearDown() override {
        app.Destroy();
        DiscardMessages();
    }
    TestApp app;
};

TEST_F(WindowLifeTest, CreateBuildsEverythingAndDestroyUndoesItTwice) {
    Boxes boxes;
    ASSERT_TRUE(app.Create());
    EXPECT_NE(app.hwnd, nullptr);
    EXPECT_NE(app.hdc, nullptr);
    EXPECT_NE(app.hglrc, nullptr);
    EXPECT_NE(app.hinstance, nullptr);
    EXPECT_NE(app.world, nullptr);
    EXPECT_NE(app.camera, nullptr);
    EXPECT_TRUE(app.active);
    EXPECT_TRUE(app.mouseCaptured);
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.centerX, 160);
    EXPECT_EQ(app.centerY, 120);
    GLint depth = 0, stencil = 0, viewport[4] = {};
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);

    // A resize to zero height keeps a finite aspect ratio.
    app.camera->SetPerspective(60.0f, 1.0f, 1.0f, 1000.0f);
    app.Resize(640, 0);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[5] / projection[0], 640.0f);

    app.Destroy();
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.hwnd, nullptr);
    EXPECT_EQ(app.hdc, nullptr);
    EXPECT_EQ(app.hglrc, nullptr);
    EXPECT_EQ(app.world, nullptr);
    EXPECT_EQ(app.camera, nullptr);
    app.Destroy();
    EXPECT_EQ(app.hinstance, nullptr); // the class was already gone
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowLifeTest, DepthTheDriverLacksGivesTheClosestSmallerOne) {
    app.depthBits = 32; // Mesa offers no 32-bit depth buffer
    ASSERT_TRUE(app.Create());
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
}

TEST_F(WindowLifeTest, CreateFailuresTearDownAndSayWhy) {
    {
        Boxes boxes;
        app.initResult = false;
        EXPECT_FALSE(app.Create());
        EXPECT_EQ(boxes.shown, (std::vector<std::string>{"ERROR: Can't Initialize The Scene"}));
        EXPECT_EQ(app.hwnd, nullptr);
        EXPECT_EQ(app.hglrc, nullptr);
        EXPECT_EQ(app.world, nullptr);
        EXPECT_EQ(app.exits, 1);
        app.initResult = true;
    }
    {
        Boxes boxes;
        app.colorBits = 0; // no format comes close
        EXPECT_FALSE(app.Create());
        EXPECT_EQ(boxes.shown, (std::vector<std::string>{"ERROR: Can't Find A Suitable PixelFormat"}));
        EXPECT_EQ(app.hwnd, nullptr);
        EXPECT_EQ(app.hdc, nullptr);
        EXPECT_EQ(app.exits, 2); // torn down before the message
        EXPECT_EQ(app.inits, 1);
        app.colorBits = 32;
    }
    {
        Boxes declined(kMessageBoxNo);
        app.fullscreen = true;
        app.width = 0; // no display offers this
        EXPECT_FALSE(app.Create());
        ASSERT_EQ(declined.shown.size(), 2u);
        EXPECT_EQ(declined.shown[0], "Please, answer.: The requested fullscreen mode is not supported by\n"
                                     "your video card. Use windowed mode instead?");
        EXPECT_EQ(declined.shown[1], "ERROR: Program Will Now Close");
        app.Destroy();
    }
    {
        Boxes accepted(kMessageBoxYes);
        app.fullscreen = true;
        app.width = 0;
        EXPECT_TRUE(app.Create());
        EXPECT_FALSE(app.fullscreen);
        EXPECT_EQ(accepted.shown.size(), 1u);
    }
}

TEST_F(WindowLifeTest, MainLoopRunsFramesSwitchesOnF11AndEndsOnEsc) {
    ResetFrameClock();
    secondsPerTick = 1.0f / float(PerformanceFrequency());
    ASSERT_TRUE(app.Create());
    app.Resize(500, 400); // the user's size is forgotten by the switch
    app.onFrame = [&](int frame) {
        if (frame == 3) PostWindowMessage(app.hwnd, WindowMessage::KeyDown, kKeyF11, 0);
        if (frame == 6) PostWindowMessage(app.hwnd, WindowMessage::KeyDown, kKeyEscape, 0);
    };
    EXPECT_EQ(app.MainLoop(), 0);
    EXPECT_EQ(app.frames, 6);
    EXPECT_EQ(app.inits, 2);
    EXPECT_EQ(app.exits, 1);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_EQ(app.width, 320);
    EXPECT_EQ(app.height, 240);
    EXPECT_FALSE(app.keys[kKeyF11]);
    EXPECT_NE(app.windows[2], app.windows[3]); // a new window after the switch
    EXPECT_EQ(app.windows[3], app.hwnd);
    EXPECT_GT(totalTime, 0.0f);
}

TEST_F(WindowLifeTest, MainLoopReturnsTheQuitCode) {
    ASSERT_TRUE(app.Create());
    PostWindowMessage(app.hwnd, WindowMessage::Close, 0, 0);
    EXPECT_EQ(app.MainLoop(), 0);
    PostQuit(7);
    EXPECT_EQ(app.MainLoop(), 7);
    EXPECT_TRUE(app.running);
}

namespace {
// The frame the screenshot test draws: blue, with the top-left quarter red, so that a
// picture upside down or shifted shows.
void DrawQuarters(int width, int height) {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height / 2, width / 2, height - height / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(WindowLifeTest, F12SavesTheFrameWithoutItsNoticeIntoThePicturesFolder) {
    TempDir dir;
    const std::string home = dir.Path("home"), shots = home + "/Shots";
    std::filesystem::create_directories(shots);
    std::filesystem::create_directories(dir.Path("config"));
    WriteFile(dir.Path("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
    ScopedEnv homeVariable("HOME", home.c_str());
    auto config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir.Path("config").c_str());

    ASSERT_TRUE(app.Create());
    // Pictures of this second and the next already there: they stay, the new one gets "-2".
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now, now + 1})
        WriteFile(shots + "/" + GLScreenshot::FileName(t), "earlier");
    app.helpMode = 0;
    app.showFps = false;
    app.onFrame = [&](int) { DrawQuarters(app.width, app.height); };
    PostWindowMessage(app.hwnd, WindowMessage::KeyDown, kKeyF12, 0);
    Pump();
    EXPECT_TRUE(app.screenshotWanted);
    // A notice from an earlier picture is not in this one.
    app.notice = "Screenshot saved: an earlier one";
    app.noticeUntil = totalTime + 100.0f;
    app.RunFrame();
    EXPECT_FALSE(app.screenshotWanted);

    std::vector<std::string> files = FilesIn(shots);
    ASSERT_EQ(files.size(), 3u);
    std::string saved;
    for (const std::string& name : files)
        if (name != GLScreenshot::FileName(now) && name != GLScreenshot::FileName(now + 1)) saved = name;
    EXPECT_TRUE(std::regex_match(saved, std::regex(R"(brakewater-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-2\.png)")))
        << saved;
    EXPECT_EQ(ReadFile(shots + "/" + GLScreenshot::FileName(now)), "earlier");
    EXPECT_EQ(app.notice, "Screenshot saved: " + saved);

    // Pixel for pixel the frame: red top-left quarter, blue elsewhere, no text.
    const PngFile picture = ReadPngFile(shots + "/" + saved);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    ASSERT_EQ(picture.channels, 3);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = picture.At(x, y);
            const bool red = x < 160 && y < 120;
            wrong +=
                red ? !(p[0] == 255 && p[1] == 0 && p[2] == 0) : !(p[0] == 51 && p[1] == 102 && p[2] == 153);
        }
    EXPECT_EQ(wrong, 0);

    // The next frames show the notice at the top left, until its time is up.
    EXPECT_TRUE(app.HasOverlay());
    app.DrawScene();
    app.Render();
    std::vector<unsigned char> band(size_t(320) * 24 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 240 - 24, 320, 24, GL_RGB, GL_UNSIGNED_BYTE, band.data());
    int text = 0;
    for (size_t i = 0; i < band.size(); i += 3)
        text += band[i] > 200 && band[i + 1] > 200 && band[i + 2] > 200;
    EXPECT_GT(text, 50);
    totalTime = app.noticeUntil;
    EXPECT_FALSE(app.HasOverlay());

    // A held F12 takes one picture: its auto-repeats ask for no more.
    PostWindowMessage(app.hwnd, WindowMessage::KeyDown, kKeyF12, kKeyRepeatFlag);
    Pump();
    EXPECT_FALSE(app.screenshotWanted);

    // Without a pictures folder the picture goes into the current folder, and the
    // notice says which folder that is.
    config.reset();
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    std::string path, error;
    EXPECT_TRUE(GLScreenshot::Save(app.width, app.height, path, error)) << error;
    EXPECT_EQ(path.rfind("./brakewater-", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + path.substr(2)));
    app.screenshotWanted = true;
    app.RunFrame();
    const std::string shown = "Screenshot saved: " + std::filesystem::current_path().string() + "/";
    EXPECT_EQ(app.notice.rfind(shown, 0), 0u) << app.notice;
    EXPECT_TRUE(std::regex_match(app.notice.substr(std::min(shown.size(), app.notice.size())),
                                 std::regex(R"(brakewater-[-_0-9]+\.png)")))
        << app.notice;
    ASSERT_EQ(chdir(before.c_str()), 0);
}
