// DRPngWriter.h — encodes 8-bit pictures (grey, grey + alpha, RGB or RGBA rows) as PNG
// with libpng, into a file that is already open or into a new one. Screenshots of the
// program and of its tools go through it. Needs libpng.
#pragma once

#include <cstdio>
#include <string>

class DRPngWriter {
  public:
    // A picture to write: `channels` bytes a pixel (1 grey, 2 grey + alpha, 3 RGB,
    // 4 RGBA), rows unpadded, top row first unless `bottomUp` (as OpenGL reads
    // pixels back).
    struct Picture {
        int width = 0;
        int height = 0;
        int channels = 3;
        const unsigned char* pixels = nullptr;
        bool bottomUp = false;
    };

    // Writes the picture to the open file; false with `error` set when the picture is
    // not one of the kinds above or libpng or the file fails. The file stays open.
    static bool Write(std::FILE* file, const Picture& picture, std::string* error = nullptr);
    // Creates the file (or replaces it) and writes the picture; a file that could not be
    // written completely is removed again.
    static bool WriteFile(const std::string& path, const Picture& picture, std::string* error = nullptr);
};
