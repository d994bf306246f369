// Window.cpp — windows, devices, pixel formats and OpenGL contexts over SDL 2, and the
// translation of SDL's events into window messages. The pixel format belongs to an SDL
// window from its creation on, so setting a format re-creates the (still hidden) SDL
// window with the format's GL attributes.
#include "platform/Window.h"

#include "platform/VirtualKeys.h"
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

struct PlatformDevice {
    PlatformWindow* window = nullptr;
    bool acquired = false;
    bool formatSet = false;
};

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    std::string className;
    std::string title;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    std::vector<unsigned char> icon; // RGBA rows, kept for re-creating the SDL window
    int iconWidth = 0;
    int iconHeight = 0;
    PlatformDevice device;
};

namespace {
std::map<std::string, WindowProcedure>& Classes() {
    static std::map<std::string, WindowProcedure> classes;
    return classes;
}

std::vector<PlatformWindow*>& Windows() {
    static std::vector<PlatformWindow*> windows;
    return windows;
}

bool IsLive(PlatformWindow* window) {
    return window && std::find(Windows().begin(), Windows().end(), window) != Windows().end();
}

struct FullscreenMode {
    bool chosen = false;
    SDL_DisplayMode mode = {};
};
FullscreenMode fullscreenMode;

uint32_t mouseButtons = 0; // kMouseLeft/Right/Middle as the button events left them

SDL_Window* OpenSdlWindow(const PlatformWindow& window) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (window.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    else
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(window.title.c_str(), 0, 0, window.width, window.height, flags);
    if (sdl && window.fullscreen && fullscreenMode.chosen)
        SDL_SetWindowDisplayMode(sdl, &fullscreenMode.mode);
    return sdl;
}

void ApplyIcon(PlatformWindow& window) {
    if (!window.sdl || window.icon.empty()) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(window.icon.data(), window.iconWidth, window.iconHeight, 32,
                                           window.iconWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window.sdl, icon);
    SDL_FreeSurface(icon);
}

PlatformWindow* FindWindow(Uint32 windowId) {
    for (PlatformWindow* window : Windows())
        if (window->sdl && SDL_GetWindowID(window->sdl) == windowId) return window;
    return nullptr;
}

uint32_t MouseFlags() {
    uint32_t flags = mouseButtons;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= kMouseShift;
    if (mod & KMOD_CTRL) flags |= kMouseControl;
    return flags;
}

uint32_t ButtonFlag(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return kMouseLeft;
    case SDL_BUTTON_RIGHT:
        return kMouseRight;
    case SDL_BUTTON_MIDDLE:
        return kMouseMiddle;
    default:
        return 0;
    }
}

// Characters of UTF-8 text inside Latin-1; others are dropped.
void PostText(PlatformWindow* window, const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code = 0;
        int extra = 0;
        if (*p < 0x80)
            code = *p;
        else if ((*p & 0xE0) == 0xC0)
            code = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            code = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            code = *p & 0x07, extra = 3;
        else
            code = 0x110000, extra = 0; // stray continuation byte
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            code = (code << 6) | (*p & 0x3F);
        if (extra == 0 && code != 0 && code <= 0xFF) PostWindowMessage(window, WindowMessage::Char, code, 0);
    }
}

void PostActivate(PlatformWindow* window, bool active) {
    const bool minimised = window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED);
    const WParam state = active && !minimised ? kActivateActive : kActivateInactive;
    PostWindowMessage(window, WindowMessage::Activate, state | (WParam(minimised ? 1 : 0) << 16), 0);
}

void Translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        PostQuit(0);
        return;
    case SDL_WINDOWEVENT: {
        PlatformWindow* window = FindWindow(event.window.windowID);
        if (!window) return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            PostWindowMessage(window, WindowMessage::Activate, kActivateInactive | (WParam(1) << 16), 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostActivate(window, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostActivate(window, false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PostWindowMessage(window, WindowMessage::Size, 0,
                              PackWords(event.window.data1, event.window.data2));
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostWindowMessage(window, WindowMessage::Close, 0, 0);
            break;
        default:
            break;
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        PlatformWindow* window = FindWindow(event.key.windowID);
        const int key = VirtualKeyFromKeycode(event.key.keysym.sym);
        if (!window || key == 0) return;
        if (event.type == SDL_KEYUP) {
            PostWindowMessage(window, WindowMessage::KeyUp, WParam(key), 0);
            return;
        }
        PostWindowMessage(window, WindowMessage::KeyDown, WParam(key), event.key.repeat ? kKeyRepeatFlag : 0);
        // These keys give no text event but type a character all the same.
        if (key == kKeyEnter || key == kKeyBackspace || key == kKeyTab)
            PostWindowMessage(window, WindowMessage::Char, WParam(key), 0);
        return;
    }
    case SDL_TEXTINPUT: {
        PlatformWindow* window = FindWindow(event.text.windowID);
        if (window) PostText(window, event.text.text);
        return;
    }
    case SDL_MOUSEMOTION: {
        PlatformWindow* window = FindWindow(event.motion.windowID);
        if (window)
            PostWindowMessage(window, WindowMessage::MouseMove, MouseFlags(),
                              PackWords(event.motion.x, event.motion.y));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        PlatformWindow* window = FindWindow(event.button.windowID);
        const uint32_t flag = ButtonFlag(event.button.button);
        if (!window || flag == 0) return;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (down)
            mouseButtons |= flag;
        else
            mouseButtons &= ~flag;
        WindowMessage id = WindowMessage::MouseMove;
        if (flag == kMouseLeft) id = down ? WindowMessage::LeftButtonDown : WindowMessage::LeftButtonUp;
        if (flag == kMouseRight) id = down ? WindowMessage::RightButtonDown : WindowMessage::RightButtonUp;
        if (flag == kMouseMiddle) id = down ? WindowMessage::MiddleButtonDown : WindowMessage::MiddleButtonUp;
        PostWindowMessage(window, id, MouseFlags(), PackWords(event.button.x, event.button.y));
        return;
    }
    default:
        return;
    }
}
} // namespace

void GatherSystemEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Translate(event);
}

WindowProcedure ProcedureOf(PlatformWindow* window) {
    if (!IsLive(window)) return nullptr;
    auto it = Classes().find(window->className);
    return it == Classes().end() ? nullptr : it->second;
}

ModuleHandle CurrentModule() {
    static const char module = 0;
    return &module;
}

// Video and the OpenGL library, once started, stay loaded for the whole process: a
// full-screen switch re-creates the window without reloading the driver.
static bool StartVideo() {
    static bool started = false;
    if (started) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_LoadLibrary(nullptr);
    SDL_DisableScreenSaver(); // the screen saver and monitor power-down stay off while we run
    started = true;
    return true;
}

bool RegisterWindowClass(const char* name, WindowProcedure procedure) {
    if (!name || !procedure || Classes().count(name)) return false;
    if (!StartVideo()) return false;
    Classes()[name] = procedure;
    return true;
}

bool UnregisterWindowClass(const char* name) {
    return name && Classes().erase(name) > 0;
}

PlatformWindow* CreatePlatformWindow(const WindowDesc& desc) {
    if (!desc.className || !Classes().count(desc.className)) return nullptr;
    auto* window = new PlatformWindow;
    window->className = desc.className;
    window->title = desc.title ? desc.title : "";
    window->width = desc.clientWidth;
    window->height = desc.clientHeight;
    window->fullscreen = desc.fullscreen;
    window->device.window = window;
    if (!desc.messageOnly) {
        window->sdl = OpenSdlWindow(*window);
        if (!window->sdl) {
            delete window;
            return nullptr;
        }
    }
    Windows().push_back(window);
    SendWindowMessage(window, WindowMessage::Create, 0, LParam(desc.createParam));
    return window;
}

bool DestroyPlatformWindow(PlatformWindow* window) {
    if (!IsLive(window)) return false;
    Windows().erase(std::find(Windows().begin(), Windows().end(), window));
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    delete window;
    return true;
}

void ShowPlatformWindow(PlatformWindow* window) {
    if (!IsLive(window)) return;
    if (window->sdl) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    SendWindowMessage(window, WindowMessage::Activate, kActivateActive, 0);
}

SDL_Window* GetSdlWindow(PlatformWindow* window) {
    return IsLive(window) ? window->sdl : nullptr;
}

void SetPlatformWindowIcon(PlatformWindow* window, const unsigned char* rgba, int width, int height) {
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl || !rgba || width <= 0 || height <= 0) return;
    window->icon.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    window->iconWidth = width;
    window->iconHeight = height;
    ApplyIcon(*window);
}

PlatformDevice* AcquireDevice(PlatformWindow* window) {
    if (!IsLive(window) || !window->sdl) return nullptr;
    window->device.acquired = true;
    return &window->device;
}

bool ReleaseDevice(PlatformWindow* window, PlatformDevice* device) {
    if (!IsLive(window) || device != &window->device || !device->acquired) return false;
    device->acquired = false;
    return true;
}

bool ChoosePixelFormat(PlatformDevice* device, const PixelFormat& wanted, PixelFormat* chosen) {
    if (!device || !chosen || wanted.colorBits <= 0) return false;
    chosen->colorBits = wanted.colorBits <= 16 ? 16 : 32;
    chosen->depthBits = wanted.depthBits <= 0    ? 0
                        : wanted.depthBits <= 16 ? 16
                        : wanted.depthBits <= 24 ? 24
                                                 : 32;
    chosen->stencilBits = wanted.stencilBits <= 0 ? 0 : 8;
    chosen->doubleBuffer = wanted.doubleBuffer;
    return true;
}

namespace {
void SetGLAttributes(const PixelFormat& format) {
    const bool highColour = format.colorBits > 16;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, highColour ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, highColour ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, highColour ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}
} // namespace

bool SetPixelFormat(PlatformDevice* device, const PixelFormat& format) {
    if (!device || !IsLive(device->window) || device->formatSet) return false;
    PlatformWindow* window = device->window;
    // Drivers need not offer every depth-buffer size (Mesa has no 32-bit one); the
    // closest smaller one is taken then, as a closest-match choice would.
    SDL_Window* replacement = nullptr;
    PixelFormat tried = format;
    int previous = -1;
    for (int depth : {format.depthBits, 24, 16}) {
        if (depth > format.depthBits || depth == previous) continue;
        previous = tried.depthBits = depth;
        SetGLAttributes(tried);
        if ((replacement = OpenSdlWindow(*window))) break;
    }
    if (!replacement) return false;
    SDL_DestroyWindow(window->sdl);
    window->sdl = replacement;
    ApplyIcon(*window);
    device->formatSet = true;
    return true;
}

GLContextHandle CreateGLContext(PlatformDevice* device) {
    if (!device || !IsLive(device->window) || !device->formatSet) return nullptr;
    return SDL_GL_CreateContext(device->window->sdl);
}

bool MakeGLContextCurrent(PlatformDevice* device, GLContextHandle context) {
    if (!context) return SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0;
    if (!device || !IsLive(device->window)) return false;
    return SDL_GL_MakeCurrent(device->window->sdl, context) == 0;
}

bool DeleteGLContext(GLContextHandle context) {
    if (!context) return false;
    SDL_GL_DeleteContext(context);
    return true;
}

void SwapGLBuffers(PlatformDevice* device) {
    if (device && IsLive(device->window)) SDL_GL_SwapWindow(device->window->sdl);
}

bool SetSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void* GetGLProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

bool SwitchDisplayMode(int width, int height, int bitsPerPixel) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || width <= 0 || height <= 0) return false;
    SDL_DisplayMode wanted = {};
    wanted.w = width;
    wanted.h = height;
    wanted.format = bitsPerPixel <= 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_DisplayMode closest;
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest)) return false;
    fullscreenMode.chosen = true;
    fullscreenMode.mode = closest;
    return true;
}

void RestoreDisplayMode() {
    fullscreenMode.chosen = false;
}

void ShowMouseCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WarpCursor(PlatformWindow* window, int clientX, int clientY) {
    if (IsLive(window) && window->sdl) SDL_WarpMouseInWindow(window->sdl, clientX, clientY);
}
