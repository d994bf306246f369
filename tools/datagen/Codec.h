// Codec: PNG and JPEG encoding of generator pictures into memory, and decoding back
// (used by the contact sheet and the generator's own checks). The byte-level encoders
// underneath take any layout the formats allow, for pictures made sample by sample (the
// tests' fixtures). Needs libpng and libjpeg.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// A PNG as libpng takes it: rows top first, packed for the colour type and bit depth
// (16-bit samples big-endian, sub-byte samples high bits first); palette pictures carry
// RGB triples and optional tRNS entries.
struct PngRaster {
    int width = 0;
    int height = 0;
    int colourType = 2; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette; // red, green, blue per entry
    std::vector<uint8_t> transparency;
    bool interlaced = false;
    int compressionLevel = -1; // zlib's default
};

// No time stamp, so the bytes depend on the samples alone. Bad data a reader must cope
// with (palette indices out of range) is written as given. Empty when libpng fails.
std::vector<uint8_t> EncodePng(const PngRaster& raster);
// A baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components, rows top first. CMYK
// samples are taken as stored (inverted, 255 = no ink) and written as CMYK or, with
// `ycck`, converted to YCCK; both carry the Adobe marker.
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const uint8_t* samples, int quality,
                                bool progressive = false, bool ycck = false);

// 8-bit PNG of the image's channels (1 grey, 3 RGB, 4 RGBA); no time stamp, so the bytes
// depend on the pixels alone.
std::vector<uint8_t> EncodePng(const Image& image);
// Baseline JPEG of an RGB picture (grey pictures are written as RGB).
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);

// Decodes a PNG or JPEG held in memory; returns false with a message on failure.
bool DecodePicture(const std::vector<uint8_t>& bytes, Image& image, std::string& error);

} // namespace datagen
