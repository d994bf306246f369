// DRImage.cpp — pixel ownership and the alpha and grey conversions.
#include "data/DRImage.h"

#include <cstdlib>

namespace {
size_t PixelCount(const DRImage* image) {
    if (image->width <= 0 || image->height <= 0) return 0;
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

unsigned char* AllocateRgba(size_t n) {
    return static_cast<unsigned char*>(std::malloc(n ? 4 * n : 1));
}
} // namespace

DRImage::DRImage(bool hasAlpha, bool isGrey, bool owned)
    : hasAlpha(hasAlpha), isGrey(isGrey), owned(owned), pixels(nullptr), width(0), height(0) {}

DRImage::~DRImage() {
    if (owned && pixels) std::free(pixels);
}

void DRImage::AttachPixels(unsigned char* newPixels) {
    if (owned && pixels && pixels != newPixels) std::free(pixels);
    pixels = newPixels;
    owned = true;
}

void DRImage::SetAlpha(const DRImage* mask) {
    if (!mask || !mask->pixels || !pixels) return;
    if (mask->width != width || mask->height != height) return;
    if (!mask->isGrey && !mask->hasAlpha) return;
    const size_t n = PixelCount(this);
    const unsigned char* m = mask->pixels;
    const bool greyMask = mask->isGrey;

    if (hasAlpha) {
        for (size_t i = 0; i < n; ++i)
            pixels[4 * i + 3] = greyMask ? m[i] : m[4 * i + 3];
        return;
    }
    unsigned char* out = AllocateRgba(n);
    if (!out) return;
    // The mask is read before the pixels are replaced, so it may be this image.
    for (size_t i = 0; i < n; ++i) {
        if (isGrey) {
            out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = pixels[i];
        } else {
            out[4 * i] = pixels[3 * i];
            out[4 * i + 1] = pixels[3 * i + 1];
            out[4 * i + 2] = pixels[3 * i + 2];
        }
        out[4 * i + 3] = greyMask ? m[i] : m[4 * i + 3];
    }
    hasAlpha = true;
    isGrey = false;
    AttachPixels(out);
}

void DRImage::ExpandGrey() {
    if (!isGrey || !pixels) return;
    const size_t n = PixelCount(this);
    unsigned char* out = AllocateRgba(n);
    if (!out) return;
    for (size_t i = 0; i < n; ++i)
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = out[4 * i + 3] = pixels[i];
    hasAlpha = true;
    isGrey = false;
    AttachPixels(out);
}

void DRImage::GreyToAlpha() {
    if (!isGrey || !pixels) return;
    const size_t n = PixelCount(this);
    unsigned char* out = AllocateRgba(n);
    if (!out) return;
    for (size_t i = 0; i < n; ++i) {
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = 255;
        out[4 * i + 3] = pixels[i];
    }
    hasAlpha = true;
    isGrey = false;
    AttachPixels(out);
}
