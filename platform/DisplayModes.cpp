// DisplayModes.cpp — display modes through SDL 2, with a fixed list for headless drivers.
#include "platform/DisplayModes.h"

#include <SDL.h>

std::vector<DisplayMode> FallbackDisplayModes() {
    return {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {1920, 1080, 32}};
}

std::vector<DisplayMode> GetDisplayModes() {
    std::vector<DisplayMode> modes;
    const bool ownVideo = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (ownVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return FallbackDisplayModes();

    // SDL lists the largest mode first (by depth, then width, height and refresh rate);
    // walking it backwards gives the smallest first.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = count - 1; i >= 0; --i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const int bits = SDL_BYTESPERPIXEL(mode.format) * 8;
        // Headless drivers report a single 0×0 mode without a pixel format.
        if (mode.w <= 0 || mode.h <= 0 || bits <= 0) continue;
        modes.push_back({mode.w, mode.h, bits});
    }
    if (ownVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return modes.empty() ? FallbackDisplayModes() : modes;
}
