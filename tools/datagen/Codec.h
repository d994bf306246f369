// Codec: PNG and JPEG encoding of generator pictures into memory, and decoding back
// (used by the contact sheet and the generator's own checks). Needs libpng and libjpeg.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// 8-bit PNG of the image's channels (1 grey, 3 RGB, 4 RGBA); no time stamp, so the bytes
// depend on the pixels alone.
std::vector<uint8_t> EncodePng(const Image& image);
// Baseline JPEG of an RGB picture (grey pictures are written as RGB).
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);

// Decodes a PNG or JPEG held in memory; returns false with a message on failure.
bool DecodePicture(const std::vector<uint8_t>& bytes, Image& image, std::string& error);

} // namespace datagen
