// GLWin.cpp — window creation and teardown, the window procedure, the main loop, the
// frame and its screenshot. Needs the platform layer, the renderer, the console, the
// sound system and GLScreenshot.
#include "app/GLWin.h"

#include "app/GLScreenshot.h"
#include "platform/FrameClock.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "platform/VirtualKeys.h"
#include "render/GLCamera.h"
#include "resources/WindowIcon.h"
#include "script/GLConsole.h"
#include "sound/SoundSystem.h"

#include <GL/gl.h>

bool skipMouseMessage = false;

namespace {
// The application object the window procedure works on; set by the Create message.
GLWin* windowApp = nullptr;

constexpr const char* kClassName = "GLWin";
// How long the screenshot notice stays, in seconds.
constexpr float kNoticeSeconds = 4.0f;

void ShowError(const char* text) {
    ShowMessageBox(text, "ERROR", MessageBoxIcon::Error);
}
} // namespace

GLWin::GLWin() {
    secondsPerTick = 1.0f / float(PerformanceFrequency());
    InitSound();
}

GLWin::~GLWin() {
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
    hinstance = CurrentModule();
    if (!RegisterWindowClass(kClassName, &GLWin::WndProc)) {
        ShowError("Failed To Register The Window Class");
        return false;
    }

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
    desc.className = kClassName;
    desc.title = GetTitle();
    desc.clientWidth = width;
    desc.clientHeight = height;
    desc.fullscreen = fullscreen;
    desc.createParam = this;
    hwnd = CreatePlatformWindow(desc);
    if (!hwnd) {
        Destroy();
        ShowError("Window Creation Error");
        return false;
    }
    WindowIcon icon;
    if (DecodeWindowIcon(icon)) SetPlatformWindowIcon(hwnd, icon.rgba.data(), icon.width, icon.height);

    PixelFormat wanted;
    wanted.colorBits = colorBits;
    wanted.depthBits = depthBits;
    wanted.stencilBits = stencilBits;
    wanted.doubleBuffer = true;
    PixelFormat chosen;
    const char* failure = nullptr;
    if (!(hdc = AcquireDevice(hwnd)))
        failure = "Can't Create A GL Device Context";
    else if (!ChoosePixelFormat(hdc, wanted, &chosen))
        failure = "Can't Find A Suitable PixelFormat";
    else if (!SetPixelFormat(hdc, chosen))
        failure = "Can't Set The PixelFormat";
    else if (!(hglrc = CreateGLContext(hdc)))
        failure = "Can't Create A GL Rendering Context";
    else if (!MakeGLContextCurrent(hdc, hglrc))
        failure = "Can't Activate The GL Rendering Context";
    else if (!InitGL())
        failure = "Can't Initialize The GL Rendering";
    else if (!InitScene())
        failure = "Can't Initialize The Scene";
    if (failure) {
        Destroy();
        ShowError(failure);
        return false;
    }

    ShowPlatformWindow(hwnd);
    Resize(width, height);
    if (!GetFont()) MakeFallbackFont();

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
    if (hglrc) {
        if (!MakeGLContextCurrent(hdc, nullptr)) ShowError("Release Of DC And RC Failed");
        if (!DeleteGLContext(hglrc)) ShowError("Release Rendering Context Failed");
        hglrc = nullptr;
    }
    if (hdc) {
        if (!ReleaseDevice(hwnd, hdc)) ShowError("Release Device Context Failed");
        hdc = nullptr;
    }
    if (hwnd) {
        if (!DestroyPlatformWindow(hwnd)) ShowError("Could Not Release The Window");
        hwnd = nullptr;
    }
    if (!UnregisterWindowClass(kClassName)) hinstance = nullptr;
    if (GetFont()) DeleteFont();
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
            if (TakeMessage(next)) {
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
    if (console && !console->suspended) console->Step(frameTime);
    DrawScene();
    Render();
    if (screenshotWanted) SaveScreenshot();
    UpdateSound3D();
    SwapGLBuffers(hdc);
}

void GLWin::SaveScreenshot() {
    std::string path, error;
    if (GLScreenshot::Save(width, height, path, error))
        notice = "Screenshot saved: " + path.substr(path.find_last_of('/') + 1);
    else
        notice = "Screenshot failed: " + error;
    screenshotWanted = false;
    noticeUntil = totalTime + kNoticeSeconds;
}

bool GLWin::NoticeShown() const {
    return !notice.empty() && !screenshotWanted && totalTime < noticeUntil;
}

int GLWin::MainLoop() {
    while (running) {
        Message message;
        if (TakeMessage(message)) {
            if (message.id == WindowMessage::Quit) return int(message.wParam);
            DeliverMessage(message);
            continue;
        }
        if (!active) {
            WaitForSystemEvent(10); // minimised: keep polling, without spinning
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
