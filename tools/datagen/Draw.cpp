// Draw: scanline coverage of polygons and ramp lookup; see Draw.h.
#include "tools/datagen/Draw.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr int kSubRows = 5;

// Adds coverage of the horizontal span [x0, x1) with weight w into a row accumulator.
void AddSpan(std::vector<float>& row, float x0, float x1, float w) {
    int n = int(row.size());
    x0 = std::clamp(x0, 0.0f, float(n));
    x1 = std::clamp(x1, 0.0f, float(n));
    if (x1 <= x0) return;
    int i0 = int(x0), i1 = int(x1);
    if (i0 == i1) {
        if (i0 < n) row[i0] += (x1 - x0) * w;
        return;
    }
    row[i0] += (i0 + 1 - x0) * w;
    for (int i = i0 + 1; i < i1; ++i)
        row[i] += w;
    if (i1 < n) row[i1] += (x1 - i1) * w;
}

} // namespace

Image PolygonMask(int width, int height, const std::vector<Contour>& contours) {
    Image mask(width, height, 1);
    std::vector<float> row(width);
    std::vector<float> xs;
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        bool any = false;
        for (int s = 0; s < kSubRows; ++s) {
            float sy = y + (s + 0.5f) / kSubRows;
            xs.clear();
            for (const Contour& c : contours) {
                size_t n = c.size();
                for (size_t i = 0; i < n; ++i) {
                    Point a = c[i], b = c[(i + 1) % n];
                    if ((a.y <= sy) == (b.y <= sy)) continue;
                    xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
                }
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                AddSpan(row, xs[i], xs[i + 1], 1.0f / kSubRows);
                any = true;
            }
        }
        if (any)
            for (int x = 0; x < width; ++x)
                mask.At(x, y)[0] = std::min(1.0f, row[x]);
    }
    return mask;
}

void FillMask(Image& image, const Image& mask, const Color& color) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float m = mask.At(x, y)[0];
            if (m > 0) image.Blend(x, y, color, m);
        }
}

void FillMask(Image& image, const Image& mask, const std::function<Color(int x, int y)>& color) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float m = mask.At(x, y)[0];
            if (m > 0) image.Blend(x, y, color(x, y), m);
        }
}

void FillPolygon(Image& image, const std::vector<Contour>& contours, const Color& color) {
    FillMask(image, PolygonMask(image.width, image.height, contours), color);
}

Contour Ellipse(float cx, float cy, float rx, float ry, int segments, float rotation) {
    Contour c;
    float cr = std::cos(rotation), sr = std::sin(rotation);
    for (int i = 0; i < segments; ++i) {
        float a = 6.2831853f * i / segments;
        float x = rx * std::cos(a), y = ry * std::sin(a);
        c.push_back({cx + x * cr - y * sr, cy + x * sr + y * cr});
    }
    return c;
}

Contour ThickLine(Point a, Point b, float width, float widthB) {
    if (widthB < 0) widthB = width;
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return {};
    float nx = -dy / len, ny = dx / len;
    float ha = width / 2, hb = widthB / 2;
    return {{a.x + nx * ha, a.y + ny * ha},
            {b.x + nx * hb, b.y + ny * hb},
            {b.x - nx * hb, b.y - ny * hb},
            {a.x - nx * ha, a.y - ny * ha}};
}

Color ColorRamp::operator()(float t) const {
    if (stops.empty()) return {};
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            float span = stops[i].first - stops[i - 1].first;
            float f = span > 0 ? (t - stops[i - 1].first) / span : 1.0f;
            return Mix(stops[i - 1].second, stops[i].second, f);
        }
    return stops.back().second;
}

float Smoothstep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace datagen
