// Display modes on a private X server with a few modes of its screen: every mode is
// listed, from the smallest to the largest (the order the display dialog builds its
// list from, putting the largest on top), and a 24-bit screen reads as 32 bits per
// pixel (bytes per pixel × 8). Needs Xvfb.
#include "platform/DisplayModes.h"
#include "support/ProgramDriver.h"

#include <gtest/gtest.h>

// Xlib's macros clash with GoogleTest's names, so X comes last.
#include "support/ScreenModes.h"

TEST(DisplayModes, ListedSmallestFirstAt32BitsOn24BitScreen) {
    XServer server; // 1024 × 768 at 24 bits
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), 24);
    ASSERT_TRUE(AddScreenModes(display, {{800, 600}, {640, 480}}));

    const std::vector<DisplayMode> modes = GetDisplayModes();
    XCloseDisplay(display);
    const int expected[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].width, expected[i][0]) << i;
        EXPECT_EQ(modes[i].height, expected[i][1]) << i;
        EXPECT_EQ(modes[i].bitsPerPixel, 32) << i;
    }
}
