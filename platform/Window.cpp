// Window.cpp — OpenGL windows and contexts over SDL 2, and the translation of SDL's
// events into window messages. The pixel format belongs to an SDL window from its
// creation on, so a window is made with the format's GL attributes and its context
// in one go.
#include "platform/Window.h"

#include "platform/VirtualKeys.h"

#include <SDL.h>
#include <memory>

struct PlatformWindow {
    SDL_Window* sdl = nullptr; // null for message-only windows
    SDL_GLContext context = nullptr;
};

namespace {
// The name under which an SDL window keeps its PlatformWindow.
constexpr const char* kWindowData = "PlatformWindow";

bool glLibraryLoaded = false;

struct FullscreenMode {
    bool chosen = false;
    SDL_DisplayMode mode = {};
};
FullscreenMode fullscreenMode;

uint32_t mouseButtons = 0; // kMouseLeft/Right/Middle as the button events left them

PlatformWindow* WindowOf(Uint32 windowId) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    return sdl ? static_cast<PlatformWindow*>(SDL_GetWindowData(sdl, kWindowData)) : nullptr;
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
        PlatformWindow* window = WindowOf(event.window.windowID);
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
        PlatformWindow* window = WindowOf(event.key.windowID);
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
        PlatformWindow* window = WindowOf(event.text.windowID);
        if (window) PostText(window, event.text.text);
        return;
    }
    case SDL_MOUSEMOTION: {
        PlatformWindow* window = WindowOf(event.motion.windowID);
        if (window)
            PostWindowMessage(window, WindowMessage::MouseMove, MouseFlags(),
                              PackWords(event.motion.x, event.motion.y));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        PlatformWindow* window = WindowOf(event.button.windowID);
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

SDL_Window* OpenSdlWindow(const WindowDesc& desc, Uint32 flags) {
    flags |= SDL_WINDOW_HIDDEN | (desc.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE);
    SDL_Window* sdl =
        SDL_CreateWindow(desc.title ? desc.title : "", 0, 0, desc.clientWidth, desc.clientHeight, flags);
    if (sdl && desc.fullscreen && fullscreenMode.chosen) SDL_SetWindowDisplayMode(sdl, &fullscreenMode.mode);
    return sdl;
}

void ApplyIcon(SDL_Window* sdl, const WindowDesc& desc) {
    if (!desc.iconRgba || desc.iconWidth <= 0 || desc.iconHeight <= 0) return;
    // SDL copies the pixels; the surface only borrows them.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(desc.iconRgba), desc.iconWidth,
                                           desc.iconHeight, 32, desc.iconWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(sdl, icon);
    SDL_FreeSurface(icon);
}

// The closest format the layer can give; false when nothing close exists.
bool ChooseFormat(const PixelFormat& wanted, PixelFormat& chosen) {
    if (wanted.colorBits <= 0) return false;
    chosen.colorBits = wanted.colorBits <= 16 ? 16 : 32;
    chosen.depthBits = wanted.depthBits <= 0    ? 0
                       : wanted.depthBits <= 16 ? 16
                       : wanted.depthBits <= 24 ? 24
                                                : 32;
    chosen.stencilBits = wanted.stencilBits <= 0 ? 0 : 8;
    chosen.doubleBuffer = wanted.doubleBuffer;
    return true;
}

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

// Drivers need not offer every depth-buffer size (Mesa has no 32-bit one); the closest
// smaller one is taken then, as a closest-match choice would.
SDL_Window* OpenInFormat(const WindowDesc& desc, const PixelFormat& format) {
    PixelFormat tried = format;
    int previous = -1;
    for (int depth : {format.depthBits, 24, 16}) {
        if (depth > format.depthBits || depth == previous) continue;
        previous = tried.depthBits = depth;
        SetGLAttributes(tried);
        if (SDL_Window* sdl = OpenSdlWindow(desc, SDL_WINDOW_OPENGL)) return sdl;
    }
    return nullptr;
}

// Why no window in the format could be made: a window without OpenGL tells whether
// there can be a window at all; then the OpenGL library, then the format.
WindowStep WhyNoWindow(const WindowDesc& desc, bool formatChosen) {
    SDL_Window* plain = OpenSdlWindow(desc, 0);
    if (!plain) return WindowStep::Window;
    SDL_DestroyWindow(plain);
    if (!glLibraryLoaded) return WindowStep::Device;
    return formatChosen ? WindowStep::Format : WindowStep::FormatChoice;
}
} // namespace

const char* StartVideo() {
    static bool started = false;
    if (!started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        glLibraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
        SDL_DisableScreenSaver(); // the screen saver and monitor power-down stay off while we run
        started = true;
    }
    return SDL_GetCurrentVideoDriver();
}

OpenedWindow OpenGLWindow(const WindowDesc& desc, const PixelFormat& wanted) {
    OpenedWindow opened;
    if (!desc.procedure || (!desc.messageOnly && !StartVideo())) {
        opened.failed = WindowStep::Window;
        return opened;
    }
    auto window = std::make_unique<PlatformWindow>();
    if (!desc.messageOnly) {
        PixelFormat chosen;
        const bool formatChosen = ChooseFormat(wanted, chosen);
        window->sdl = formatChosen ? OpenInFormat(desc, chosen) : nullptr;
        if (!window->sdl) {
            opened.failed = WhyNoWindow(desc, formatChosen);
            return opened;
        }
        SDL_SetWindowData(window->sdl, kWindowData, window.get());
        ApplyIcon(window->sdl, desc);
        if (!(window->context = SDL_GL_CreateContext(window->sdl)))
            opened.failed = WindowStep::Context;
        else if (SDL_GL_MakeCurrent(window->sdl, window->context) != 0)
            opened.failed = WindowStep::CurrentContext;
        if (opened.failed != WindowStep::None) {
            if (window->context) SDL_GL_DeleteContext(window->context);
            SDL_DestroyWindow(window->sdl);
            return opened;
        }
    }
    opened.window = window.release();
    opened.context = opened.window->context;
    SetWindowProcedure(opened.window, desc.procedure);
    SendWindowMessage(opened.window, WindowMessage::Create, 0, LParam(desc.createParam));
    return opened;
}

std::vector<WindowStep> CloseGLWindow(PlatformWindow* window) {
    std::vector<WindowStep> failed;
    if (!window) return failed;
    SetWindowProcedure(window, nullptr);
    if (window->context) {
        if (SDL_GL_MakeCurrent(window->sdl, nullptr) != 0) failed.push_back(WindowStep::CurrentContext);
        SDL_GL_DeleteContext(window->context);
    }
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    delete window;
    return failed;
}

void ShowGLWindow(PlatformWindow* window) {
    if (!window) return;
    if (window->sdl) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    SendWindowMessage(window, WindowMessage::Activate, kActivateActive, 0);
}

void SwapGLWindow(PlatformWindow* window) {
    if (window && window->sdl) SDL_GL_SwapWindow(window->sdl);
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
    if (window && window->sdl) SDL_WarpMouseInWindow(window->sdl, clientX, clientY);
}

void PollWindowEvents(int waitMilliseconds) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (waitMilliseconds > 0) SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Translate(event);
}
