// Display modes that the dialog lists, on the X server: the screen's own size is listed, and a 24-bit
// screen reads as 32 bits per pixel (bytes per pixel × 8).
#include "platform/DisplayModes.h"

#include <gtest/gtest.h>

#include <algorithm>

// Xlib's macros clash with GoogleTest's names, so X comes last.
#include <X11/Xlib.h>

TEST(DisplayModes, ScreenSizeListedAt32BitsOn24BitScreen) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display";
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const int depth = DefaultDepth(display, DefaultScreen(display));
    XCloseDisplay(display);

    const std::vector<DisplayMode> modes = GetDisplayModes();
    ASSERT_FALSE(modes.empty());
    const auto screen = std::find_if(modes.begin(), modes.end(), [&](const DisplayMode& m) {
        return m.width == width && m.height == height;
    });
    ASSERT_NE(screen, modes.end());
    if (depth == 24) {
        EXPECT_EQ(screen->bitsPerPixel, 32);
    }
}
