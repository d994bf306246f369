// Display modes on the headless offscreen driver, which lists no usable mode of its
// own: the fixed list comes back, in its order, and SDL video is left as it was found.
#include "platform/DisplayModes.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(DisplayModes, HeadlessDriverGivesTheFixedList) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const std::vector<DisplayMode> modes = GetDisplayModes();
    const int expected[][3] = {
        {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {1920, 1080, 32}};
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].width, expected[i][0]);
        EXPECT_EQ(modes[i].height, expected[i][1]);
        EXPECT_EQ(modes[i].bitsPerPixel, expected[i][2]);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // With video already running it stays running.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    EXPECT_EQ(GetDisplayModes().size(), std::size(expected));
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
