// DisplayModes.h — the display modes of display 0, from the smallest to the largest.
// Needs SDL's video subsystem (initialised and released here when nobody else holds it).
#pragma once

#include <vector>

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // bytes per pixel × 8, so a 24-bit RGB desktop reads as 32
};

// Every mode the driver lists for display 0, smallest first (the display dialog puts
// each mode on top of its list, so the largest ends up on top). A driver that lists no
// usable mode (the headless ones) yields 640×480, 800×600, 1024×768, 1280×720 and
// 1920×1080 at 32 bits.
std::vector<DisplayMode> GetDisplayModes();

// The list offered when the driver has none of its own.
std::vector<DisplayMode> FallbackDisplayModes();
