// Window.h — OpenGL windows over SDL 2: starting video, opening a window with its
// compatibility context in one call that names the step that failed, closing, showing,
// buffer swaps and the swap interval, GL entry points, the full-screen display mode,
// the mouse cursor, and polling the system's events into the message queue.
// Message-only windows have no screen presence; tests use them to drive a window
// procedure headless. Needs SDL 2 and the message queue.
#pragma once

#include "platform/WindowMessages.h"

#include <vector>

struct PlatformWindow;
using GLContextHandle = void*;

// Starts the video system and the OpenGL library for the rest of the process, so that
// a full-screen switch re-creates the window without reloading the driver. Returns the
// video driver's name; null when video cannot start.
const char* StartVideo();

struct WindowDesc {
    const char* title = "";
    int clientWidth = 0;
    int clientHeight = 0;
    bool fullscreen = false;  // in the mode of the last SwitchDisplayMode
    bool messageOnly = false; // no screen presence, no context
    WindowProcedure procedure = nullptr;
    void* createParam = nullptr;
    // The icon as 8-bit RGBA rows, top row first; none when null.
    const unsigned char* iconRgba = nullptr;
    int iconWidth = 0;
    int iconHeight = 0;
};

// Colour, depth and stencil bits, always RGBA.
struct PixelFormat {
    int colorBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
};

// The steps of opening a window, in the order they are taken; closing undoes them
// backwards.
enum class WindowStep {
    None,
    Window,         // a window at all
    Device,         // the OpenGL library that draws into it
    FormatChoice,   // a format close to the wanted one
    Format,         // the window in that format
    Context,        // the rendering context
    CurrentContext, // making it current (closing: making no context current)
};

struct OpenedWindow {
    PlatformWindow* window = nullptr;
    GLContextHandle context = nullptr;
    WindowStep failed = WindowStep::None;
};

// Opens a hidden window at the screen's top-left corner whose client area has the
// given size, in the format closest to the wanted one that the driver offers, with a
// compatibility context made current; then binds the procedure and sends it Create
// with the parameter. Drivers need not offer every depth-buffer size: the closest
// smaller one is taken then. On failure nothing is left open and `failed` names the
// first step that failed.
OpenedWindow OpenGLWindow(const WindowDesc& desc, const PixelFormat& wanted);
// Makes no context current, deletes the context and the window, whose messages are no
// longer delivered. Returns the steps whose undoing failed, in the order tried.
std::vector<WindowStep> CloseGLWindow(PlatformWindow* window);
// Shows the window, brings it to the front with the keyboard focus, sends Activate.
void ShowGLWindow(PlatformWindow* window);
void SwapGLWindow(PlatformWindow* window);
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

// Posts the system's pending events to the message queue. With a wait, first sleeps
// until an event comes or the time runs out, so that a loop with nothing to draw (a
// minimised window) does not spin the processor.
void PollWindowEvents(int waitMilliseconds = 0);
