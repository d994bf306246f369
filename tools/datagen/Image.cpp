// Image: pixel storage and whole-picture operations; see Image.h.
#include "tools/datagen/Image.h"

#include <algorithm>
#include <cmath>

namespace datagen {

Color Mix(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color Scale(const Color& c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

Color Add(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a};
}

Color Rgb(int r, int g, int b, float a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

Image::Image(int w, int h, int c, float fill)
    : width(w), height(h), channels(c), data(size_t(w) * h * c, fill) {}

float Image::Wrapped(int x, int y, int c) const {
    x %= width;
    y %= height;
    if (x < 0) x += width;
    if (y < 0) y += height;
    return At(x, y)[c];
}

Color Image::Get(int x, int y) const {
    const float* p = At(x, y);
    if (channels == 1) return {p[0], p[0], p[0], 1};
    return {p[0], p[1], p[2], channels == 4 ? p[3] : 1.0f};
}

void Image::Set(int x, int y, const Color& c) {
    float* p = At(x, y);
    if (channels == 1) {
        p[0] = (c.r + c.g + c.b) / 3;
        return;
    }
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    if (channels == 4) p[3] = c.a;
}

void Image::Blend(int x, int y, const Color& c, float cover) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float a = std::clamp(c.a * cover, 0.0f, 1.0f);
    if (a <= 0) return;
    float* p = At(x, y);
    if (channels == 1) {
        float v = (c.r + c.g + c.b) / 3;
        p[0] += (v - p[0]) * a;
    } else if (channels == 3) {
        p[0] += (c.r - p[0]) * a;
        p[1] += (c.g - p[1]) * a;
        p[2] += (c.b - p[2]) * a;
    } else {
        float outA = a + p[3] * (1 - a);
        if (outA <= 0) return;
        for (int k = 0; k < 3; ++k) {
            float src = k == 0 ? c.r : k == 1 ? c.g : c.b;
            p[k] = (src * a + p[k] * p[3] * (1 - a)) / outA;
        }
        p[3] = outA;
    }
}

void Image::AddLight(int x, int y, const Color& c, float f) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = At(x, y);
    if (channels == 1) {
        p[0] += (c.r + c.g + c.b) / 3 * f;
        return;
    }
    p[0] += c.r * f;
    p[1] += c.g * f;
    p[2] += c.b * f;
}

Color Image::Sample(float x, float y, bool wrap) const {
    x -= 0.5f;
    y -= 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    auto fetch = [&](int px, int py) {
        if (wrap) {
            px = ((px % width) + width) % width;
            py = ((py % height) + height) % height;
        } else {
            px = std::clamp(px, 0, width - 1);
            py = std::clamp(py, 0, height - 1);
        }
        return Get(px, py);
    };
    Color a = Mix(fetch(x0, y0), fetch(x0 + 1, y0), tx);
    Color b = Mix(fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1), tx);
    return Mix(a, b, ty);
}

void Image::Fill(const Color& c) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Set(x, y, c);
}

namespace {

void BlurLine(const float* src, float* dst, int n, int stride, int channels, const std::vector<float>& kernel,
              bool wrap) {
    int radius = int(kernel.size()) / 2;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                int j = i + k;
                if (wrap)
                    j = ((j % n) + n) % n;
                else
                    j = std::clamp(j, 0, n - 1);
                sum += kernel[k + radius] * src[size_t(j) * stride + c];
            }
            dst[size_t(i) * stride + c] = sum;
        }
}

} // namespace

void Blur(Image& image, float sigma, bool wrap) {
    if (sigma <= 0) return;
    int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[k + radius] = std::exp(-0.5f * k * k / (sigma * sigma));
    for (float& k : kernel)
        k /= sum;
    int c = image.channels;
    std::vector<float> line(size_t(std::max(image.width, image.height)) * c);
    for (int y = 0; y < image.height; ++y) {
        float* row = image.At(0, y);
        std::vector<float> copy(row, row + size_t(image.width) * c);
        BlurLine(copy.data(), row, image.width, c, c, kernel, wrap);
    }
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y)
            for (int k = 0; k < c; ++k)
                line[size_t(y) * c + k] = image.At(x, y)[k];
        std::vector<float> out(size_t(image.height) * c);
        BlurLine(line.data(), out.data(), image.height, c, c, kernel, wrap);
        for (int y = 0; y < image.height; ++y)
            for (int k = 0; k < c; ++k)
                image.At(x, y)[k] = out[size_t(y) * c + k];
    }
}

Image Resize(const Image& image, int width, int height) {
    Image out(width, height, image.channels);
    float sx = float(image.width) / width, sy = float(image.height) / height;
    bool premultiply = image.channels == 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* dst = out.At(x, y);
            if (sx <= 1 && sy <= 1) {
                Color c = image.Sample((x + 0.5f) * sx, (y + 0.5f) * sy, false);
                out.Set(x, y, c);
                continue;
            }
            float x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            float acc[4] = {0, 0, 0, 0}, total = 0;
            for (int py = int(y0); py < int(std::ceil(y1)) && py < image.height; ++py) {
                float wy = std::min(y1, py + 1.0f) - std::max(y0, float(py));
                for (int px = int(x0); px < int(std::ceil(x1)) && px < image.width; ++px) {
                    float w = wy * (std::min(x1, px + 1.0f) - std::max(x0, float(px)));
                    const float* src = image.At(px, py);
                    float alpha = premultiply ? src[3] : 1.0f;
                    for (int c = 0; c < image.channels; ++c)
                        acc[c] += w * src[c] * (premultiply && c < 3 ? alpha : 1.0f);
                    total += w;
                }
            }
            for (int c = 0; c < image.channels; ++c)
                dst[c] = total > 0 ? acc[c] / total : 0;
            if (premultiply && dst[3] > 0)
                for (int c = 0; c < 3; ++c)
                    dst[c] /= dst[3];
        }
    return out;
}

std::vector<uint8_t> ToBytes(const Image& image) {
    std::vector<uint8_t> bytes(image.data.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::lround(std::clamp(image.data[i], 0.0f, 1.0f) * 255.0f));
    return bytes;
}

Image FlipRows(const Image& image) {
    Image out(image.width, image.height, image.channels);
    size_t row = size_t(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.At(0, image.height - 1 - y), row, out.At(0, y));
    return out;
}

Image ToRgb(const Image& image) {
    Image out(image.width, image.height, 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color c = image.Get(x, y);
            out.Set(x, y, Scale(c, c.a));
        }
    return out;
}

} // namespace datagen
