// ResourceImages.h — the PNG files built into the program: the dialog picture
// (200 × 50) and the window icon. Generated at build time; needs nothing at run time.
#pragma once

#include <cstddef>

struct EmbeddedFile {
    const unsigned char* data;
    std::size_t size; // 0 when the build had no such file
};

EmbeddedFile DialogPicture();
EmbeddedFile WindowIconImage();
