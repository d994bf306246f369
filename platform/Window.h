// Window.h — top-level windows with an OpenGL compatibility context over SDL 2: window
// classes (a name bound to a window procedure), windows, their drawing device with its
// pixel format, rendering contexts, buffer swaps and swap interval, GL entry-point
// lookup, the full-screen display mode, and the mouse cursor. Message-only windows
// have no screen presence; tests use them to drive a window procedure headless.
#pragma once

#include "platform/WindowMessages.h"

struct PlatformWindow;
struct PlatformDevice;
struct SDL_Window;
using GLContextHandle = void*;
using ModuleHandle = const void*;

// The running program's module; stands for the owner of window classes.
ModuleHandle CurrentModule();

// Binds a class name to a window procedure and starts the video system. Fails when
// the name is taken or video cannot start.
bool RegisterWindowClass(const char* name, WindowProcedure procedure);
// Fails when the name is not registered.
bool UnregisterWindowClass(const char* name);

struct WindowDesc {
    const char* className = "";
    const char* title = "";
    int clientWidth = 0;
    int clientHeight = 0;
    bool fullscreen = false;  // in the mode of the last SwitchDisplayMode
    bool messageOnly = false; // no screen presence, no device
    void* createParam = nullptr;
};

// Creates a hidden window at the screen's top-left corner whose client area has the
// given size, then sends it Create with the parameter. Null on failure.
PlatformWindow* CreatePlatformWindow(const WindowDesc& desc);
bool DestroyPlatformWindow(PlatformWindow* window);
// Shows the window, brings it to the front with the keyboard focus, sends Activate.
void ShowPlatformWindow(PlatformWindow* window);
SDL_Window* GetSdlWindow(PlatformWindow* window);
// Gives the window an icon from 8-bit RGBA rows, top row first; ignored without a screen window.
void SetPlatformWindowIcon(PlatformWindow* window, const unsigned char* rgba, int width, int height);

// Pixel format: colour, depth and stencil bits, always RGBA.
struct PixelFormat {
    int colorBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
};

// The window's drawing device; null for message-only windows.
PlatformDevice* AcquireDevice(PlatformWindow* window);
bool ReleaseDevice(PlatformWindow* window, PlatformDevice* device);
// The closest format the layer can give; false when nothing close exists.
bool ChoosePixelFormat(PlatformDevice* device, const PixelFormat& wanted, PixelFormat* chosen);
// Gives the device its format; once per window, as the format is part of the surface.
bool SetPixelFormat(PlatformDevice* device, const PixelFormat& format);

GLContextHandle CreateGLContext(PlatformDevice* device);
// A null context makes no context current.
bool MakeGLContextCurrent(PlatformDevice* device, GLContextHandle context);
bool DeleteGLContext(GLContextHandle context);
void SwapGLBuffers(PlatformDevice* device);
// Swap interval of the current context (0 off, 1 vertical sync); false when the
// driver cannot set it.
bool SetSwapInterval(int interval);
void* GetGLProcAddress(const char* name);

// Picks the full-screen display mode for the next full-screen window; false when the
// display cannot show that size. RestoreDisplayMode goes back to the desktop.
bool SwitchDisplayMode(int width, int height, int bitsPerPixel);
void RestoreDisplayMode();

void ShowMouseCursor(bool show);
// Puts the pointer at a client-area position of the window.
void WarpCursor(PlatformWindow* window, int clientX, int clientY);
