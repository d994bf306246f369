// GLWin.cpp — window creation and teardown, the window procedure, the main loop, the
// frame and its screenshot. Needs the platform layer, the renderer, the console, the
// sound system and GLScreenshot.
#include "app/GLWin.h"

#include "app/GLScreenshot.h"
#include "platform/FrameClock.h"
#include "platform/GameDevices.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "platform/VirtualKeys.h"
#include "render/GLBitmapFont.h"
#include "render/GLCamera.h"
#include "resources/WindowIcon.h"
#include "script/GLConsole.h"
#include "sound/SoundSystem.h"

#include <GL/gl.h>

bool skipMouseMessage = false;

namespace {
// The application object the window procedure works on; set by the Create message.
GLWin* windowApp = nullptr;
// Create registers the window class "GLWin" and Destroy unregisters it; registering
// twice fails, as does unregistering a class that is gone.
bool classRegistered = false;
// How long the screenshot notice stays, in seconds.
constexpr float kNoticeSeconds = 4.0f;

void ShowError(const char* text) {
    ShowMessageBox(text, "ERROR", MessageBoxIcon::Error);
}

const char* OpenFailure(WindowStep step) {
    switch (step) {
    case WindowStep::Window:
        return "Window Creation Error";
    case WindowStep::Device:
        return "Can't Create A GL Device Context";
    case WindowStep::FormatChoice:
        return "Can't Find A Suitable PixelFormat";
    case WindowStep::Format:
        return "Can't Set The PixelFormat";
    case WindowStep::Context:
        return "Can't Create A GL Rendering Context";
    case WindowStep::CurrentContext:
        return "Can't Activate The GL Rendering Context";
    case WindowStep::None:
        break;
    }
    return nullptr;
}

const char* ReleaseFailure(WindowStep step) {
    switch (step) {
    case WindowStep::CurrentContext:
        return "Release Of DC And RC Failed";
    case WindowStep::Context:
        return "Release Rendering Context Failed";
    case WindowStep::Device:
        return "Release Device Context Failed";
    default: // the window itself
        return "Could Not Release The Window";
    }
}

// The next waiting message, the system's pending events polled first when none is queued.
bool NextMessage(Message& message) {
    if (!MessageWaiting()) PollWindowEvents();
    return TakeMessage(message);
}
} // namespace

GLWin::GLWin() {
    secondsPerTick = 1.0f / float(PerformanceFrequency());
    InitSound();
}

GLWin::~GLWin() {
    StopGameDevices();
    CloseSound();
    if (windowApp == this) windowApp = nullptr;
}

const char* GLWin::GetHelpLine(int) {
    return nullptr;
}

const char* GLWin::GetTitle() {
    return "";
}

bool GLWin::Create() {
    if (classRegistered || !(hinstance = StartVideo())) {
        ShowError("Failed To Register The Window Class");
        return false;
    }
    classRegistered = true;
    StartGameDevices(); // without them the keyboard and the mouse still fly

    if (fullscreen && !SwitchDisplayMode(width, height, colorBits)) {
        const int answer =
            ShowMessageBox("The requested fullscreen mode is not supported by\nyour video card. "
                           "Use windowed mode instead?",
                           "Please, answer.", MessageBoxIcon::Question, MessageBoxButtons::YesNo);
        if (answer != kMessageBoxYes) {
            ShowError("Program Will Now Close");
            return false;
        }
        fullscreen = false;
    }
    if (fullscreen) ShowMouseCursor(false);

    WindowDesc desc;
    desc.title = GetTitle();
    desc.clientWidth = width;
    desc.clientHeight = height;
    desc.fullscreen = fullscreen;
    desc.procedure = &GLWin::WndProc;
    desc.createParam = this;
    WindowIcon icon;
    if (DecodeWindowIcon(icon)) {
        desc.iconRgba = icon.rgba.data();
        desc.iconWidth = icon.width;
        desc.iconHeight = icon.height;
    }
    PixelFormat format;
    format.colorBits = colorBits;
    format.depthBits = depthBits;
    format.stencilBits = stencilBits;
    format.doubleBuffer = true;
    const OpenedWindow opened = OpenGLWindow(desc, format);
    hwnd = hdc = opened.window;
    hglrc = opened.context;

    const char* failure = OpenFailure(opened.failed);
    if (!failure && !InitGL()) failure = "Can't Initialize The GL Rendering";
    if (!failure && !InitScene()) failure = "Can't Initialize The Scene";
    if (failure) {
        Destroy();
        ShowError(failure);
        return false;
    }

    ShowGLWindow(hwnd);
    Resize(width, height);
    if (!GetFont()) font = std::make_unique<GLBitmapFont>(hdc, "Arial", 16, 0, 700, false);

    mouseCaptured = true;
    ShowMouseCursor(false);
    WarpCursor(hwnd, centerX, centerY);
    return true;
}

void GLWin::Destroy() {
    ExitScene();
    KillGL();
    if (fullscreen) {
        RestoreDisplayMode();
        ShowMouseCursor(true);
    }
    // The context, the window's drawing surface and the window go together.
    if (hwnd) {
        for (WindowStep step : CloseGLWindow(hwnd))
            ShowError(ReleaseFailure(step));
        hglrc = nullptr;
        hdc = nullptr;
        hwnd = nullptr;
    }
    if (!classRegistered) hinstance = nullptr;
    classRegistered = false;
    if (GetFont()) font.reset();
}

void GLWin::Resize(int w, int h) {
    if (h == 0) h = 1;
    width = w;
    height = h;
    centerX = w / 2;
    centerY = h / 2;
    if (mouseCaptured) WarpCursor(hwnd, centerX, centerY);
    glViewport(0, 0, w, h);
    if (camera) camera->SetPerspective(camera->fov, float(width) / float(height), camera->near, camera->far);
}

void GLWin::CaptureMouse(bool capture) {
    mouseCaptured = capture;
    ShowMouseCursor(!capture);
    if (capture) WarpCursor(hwnd, centerX, centerY);
}

void GLWin::OnKeyDown(int key, bool repeat) {
    switch (key) {
    case kKeyEscape:
        running = false;
        break;
    case kKeyF1:
        helpMode = helpMode == 3 ? 0 : 3;
        break;
    case kKeyF2:
        showFps = !showFps;
        break;
    case kKeyF3:
        showConsole = !showConsole;
        break;
    case kKeyF5:
        if (console) {
            if (console->suspended)
                console->Resume();
            else
                console->Suspend();
        }
        break;
    case kKeyF9:
        vsync = !vsync;
        ApplyVSync();
        break;
    case kKeyF10:
        CaptureMouse(!mouseCaptured);
        break;
    case kKeyF11:
        break; // the main loop sees the held key
    case kKeyF12:
        if (!repeat) screenshotWanted = true; // a held key takes one picture
        break;
    default:
        // With the console shown, the character this key typed goes to the console and
        // the key does not stay held for the scene.
        if (showConsole) {
            Message next;
            if (NextMessage(next)) {
                keys[key] = false;
                DeliverMessage(next);
            }
        }
        break;
    }
}

intptr_t GLWin::WndProc(PlatformWindow* window, WindowMessage message, WParam wParam, LParam lParam) {
    if (message == WindowMessage::Create) {
        windowApp = reinterpret_cast<GLWin*>(lParam);
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
    GLWin* app = windowApp;
    if (!app) return DefaultWindowProcedure(window, message, wParam, lParam);

    switch (message) {
    case WindowMessage::Activate:
        app->active = UnsignedHighWord(wParam) == 0;
        return DefaultWindowProcedure(window, message, wParam, lParam);
    case WindowMessage::Size:
        app->Resize(LowWord(uintptr_t(lParam)), HighWord(uintptr_t(lParam)));
        return 0;
    case WindowMessage::Close:
        PostQuit(0);
        return 0;
    case WindowMessage::KeyDown:
        if (wParam < 256) {
            app->keys[wParam] = true;
            app->OnKeyDown(int(wParam), (lParam & kKeyRepeatFlag) != 0);
        }
        return 0;
    case WindowMessage::KeyUp:
        if (wParam < 256) app->keys[wParam] = false;
        return 0;
    case WindowMessage::Char:
        if (app->showConsole && console && (!console->interpreter.running || console->suspended))
            console->KeyChar(char(wParam));
        return DefaultWindowProcedure(window, message, wParam, lParam);
    case WindowMessage::MouseMove:
    case WindowMessage::LeftButtonDown:
    case WindowMessage::LeftButtonUp:
    case WindowMessage::RightButtonDown:
    case WindowMessage::RightButtonUp:
    case WindowMessage::MiddleButtonDown:
    case WindowMessage::MiddleButtonUp:
        if (!app->mouseCaptured) return 0;
        if (skipMouseMessage) {
            skipMouseMessage = false;
            return 0;
        }
        app->mouseButtons = int32_t(wParam);
        app->mouseDX += LowWord(uintptr_t(lParam)) - app->centerX;
        app->mouseDY += app->centerY - HighWord(uintptr_t(lParam));
        WarpCursor(window, app->centerX, app->centerY);
        skipMouseMessage = true;
        return 0;
    default:
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

void GLWin::RunFrame() {
    AdvanceFrameClock(ReadPerformanceCounter());
    ReadPads();
    if (console && !console->suspended) console->Step(frameTime);
    DrawScene();
    Render();
    if (screenshotWanted) SaveScreenshot();
    UpdateSound3D();
    SwapGLWindow(hdc);
}

void GLWin::SaveScreenshot() {
    std::string path, error;
    if (GLScreenshot::Save(width, height, path, error))
        ShowNotice("Screenshot saved: " + GLScreenshot::Shown(path));
    else
        ShowNotice("Screenshot failed: " + error);
    screenshotWanted = false;
}

void GLWin::ShowNotice(const std::string& text) {
    notice = text;
    noticeUntil = totalTime + kNoticeSeconds;
}

void GLWin::ReadPads() {
    const GLPadReader::Changes changes = padReader.Read(ReadGameDevices(), pad);
    if (!changes.notice.empty()) ShowNotice(changes.notice);
    // Through the window's own key path, so a button does all that its key does.
    for (const GLPadReader::KeyChange& change : changes.keys)
        PostWindowMessage(hwnd, change.down ? WindowMessage::KeyDown : WindowMessage::KeyUp,
                          WParam(change.key), 0);
}

bool GLWin::NoticeShown() const {
    return !notice.empty() && !screenshotWanted && totalTime < noticeUntil;
}

void GLWin::ShowCaption(const std::string& text, float seconds) {
    caption = seconds > 0.0f ? text : std::string();
    captionUntil = totalTime + seconds;
}

bool GLWin::CaptionShown() const {
    return !caption.empty() && totalTime < captionUntil;
}

int GLWin::MainLoop() {
    while (running) {
        Message message;
        if (NextMessage(message)) {
            if (message.id == WindowMessage::Quit) return int(message.wParam);
            DeliverMessage(message);
            continue;
        }
        if (!active) {
            PollWindowEvents(10); // minimised: keep polling, without spinning
            continue;
        }
        if (keys[kKeyF11]) {
            keys[kKeyF11] = false;
            Destroy();
            fullscreen = !fullscreen;
            width = modeWidth;
            height = modeHeight;
            if (!Create()) return 0;
            continue;
        }
        RunFrame();
    }
    return 0;
}
