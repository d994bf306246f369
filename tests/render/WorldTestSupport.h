// WorldTestSupport.h — shared bits of the world, camera and object tests: the frame
// clock value they run at, and reading or saving the colour buffer of the headless
// context. Needs OpenGL and the test fixtures (PNG encoding).
#pragma once

#include "platform/FrameClock.h"
#include "support/Fixtures.h"

#include <GL/gl.h>
#include <string>
#include <vector>

// The frame clock is written by the main loop, which these tests do not run: they
// run at 50 frames a second.
struct FiftyFramesASecond {
    FiftyFramesASecond() { frameRate = 50.0f; }
};
inline FiftyFramesASecond fiftyFramesASecond;

// The colour buffer as RGB rows, bottom row first (as glReadPixels gives them).
inline std::vector<unsigned char> ReadColour(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Writes the colour buffer to a PNG file, top row first, for looking at.
inline void SaveScreenshot(const std::string& path, int width, int height) {
    const std::vector<unsigned char> pixels = ReadColour(width, height);
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = height - 1; y >= 0; --y)
        picture.samples.insert(picture.samples.end(), pixels.begin() + static_cast<long>(y) * width * 3,
                               pixels.begin() + static_cast<long>(y + 1) * width * 3);
    WriteFile(path, EncodePng(picture));
}
