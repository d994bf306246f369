// WindowIcon.h — the window icon decoded to 8-bit RGBA rows, top row first.
// Needs GdkPixbuf (no display).
#pragma once

#include <vector>

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width × height × 4 bytes
};

// False (and an empty icon) when the built-in icon is missing or cannot be decoded.
bool DecodeWindowIcon(WindowIcon& icon);
