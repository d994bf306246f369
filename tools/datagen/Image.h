// Image: a floating-point picture (1, 3 or 4 channels, values 0..1, top row first) that the
// generator paints into, with sampling, blending, blurring, resizing and conversion to
// 8-bit bytes. Needs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color Mix(const Color& x, const Color& y, float t);
Color Scale(const Color& c, float f);
Color Add(const Color& x, const Color& y);
// Colour from 0..255 components.
Color Rgb(int r, int g, int b, float a = 1.0f);

class Image {
  public:
    Image() = default;
    Image(int width, int height, int channels, float fill = 0.0f);

    int width = 0, height = 0, channels = 0;
    std::vector<float> data;

    float* At(int x, int y) { return &data[(size_t(y) * width + x) * channels]; }
    const float* At(int x, int y) const { return &data[(size_t(y) * width + x) * channels]; }
    // Reads channel c, wrapping coordinates around the edges.
    float Wrapped(int x, int y, int c) const;
    // Colour of a pixel (grey fills r, g and b; missing alpha is 1).
    Color Get(int x, int y) const;
    void Set(int x, int y, const Color& c);
    // Source-over blend of `c` with extra coverage `cover` (0..1); keeps alpha straight.
    void Blend(int x, int y, const Color& c, float cover);
    // Adds c × f to the colour channels (light).
    void AddLight(int x, int y, const Color& c, float f);
    // Bilinear sample at pixel coordinates (pixel centres at +0.5); wraps or clamps.
    Color Sample(float x, float y, bool wrap) const;
    void Fill(const Color& c);
};

// Separable Gaussian blur of every channel; `wrap` treats the picture as tiling.
void Blur(Image& image, float sigma, bool wrap);
// Box-filtered resize (area average when shrinking, bilinear when growing).
Image Resize(const Image& image, int width, int height);
// Rounds to 8-bit bytes, clamped, in the image's own channel count.
std::vector<uint8_t> ToBytes(const Image& image);
// The rows in reverse order (upside down).
Image FlipRows(const Image& image);
// Same channels as RGB (grey expanded, alpha dropped onto black).
Image ToRgb(const Image& image);

} // namespace datagen
