// ResourcePictures: the banner at the top of the display dialog and the window icon.
// Needs Draw, Lettering, Noise, Shapes.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Lettering.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"
#include "tools/datagen/Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace datagen {

namespace {

// Dusk sea and sky behind the title: dark blue above, a warm glow at the horizon, dark
// water with streaks of reflected light below it.
void PaintDuskBanner(Image& image, float horizon, uint32_t seed, float scale = 1.0f) {
    ColorRamp sky({{0.0f, Rgb(6, 10, 28)},
                   {0.55f, Rgb(22, 36, 78)},
                   {0.85f, Rgb(120, 70, 70)},
                   {1.0f, Rgb(235, 140, 60)}});
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float fy = (y + 0.5f) / image.height;
            Color c;
            if (y + 0.5f < horizon) {
                c = sky((y + 0.5f) / horizon);
                // A thin band of cloud catching the last light.
                float n = Fbm2(x * 0.03f / scale, y * 0.18f / scale, kNoPeriod, 5, seed);
                float band = std::exp(-std::pow((fy - 0.55f * horizon / image.height) * 9, 2.0f));
                c = Mix(c, Rgb(90, 60, 90), std::clamp(n * 0.9f + 0.2f, 0.0f, 1.0f) * band * 0.5f);
            } else {
                float depth = (y + 0.5f - horizon) / std::max(1.0f, image.height - horizon);
                c = Mix(Rgb(40, 42, 80), Rgb(5, 10, 26), std::sqrt(depth));
                float streak = Fbm2(x * 0.08f / scale, y * 0.9f / std::sqrt(scale), kNoPeriod, 4, seed + 11);
                float glow = std::exp(-std::pow((x - image.width * 0.5f) / (image.width * 0.28f), 2.0f));
                c = Add(c, Scale(Rgb(235, 130, 60), std::max(0.0f, streak) * glow * (1 - depth) * 0.9f));
            }
            image.Set(x, y, c);
        }
}

} // namespace

Image MakeDialogPicture(uint64_t seed) {
    Random random(seed, "dialog");
    const int w = 200, h = 50;
    Image image(w, h, 3);
    PaintDuskBanner(image, 40.0f, random.Next());

    // Carrier on the horizon below the title, two fighters high on the right.
    FillPolygon(image, CarrierSideView(120, 40.6f, 46), Rgb(6, 8, 16));
    FillPolygon(image, {FighterTopView(176, 6, 3.6f, 1.35f)}, Rgb(10, 12, 24));
    FillPolygon(image, {FighterTopView(189, 9.5f, 3.0f, 1.35f)}, Rgb(10, 12, 24));

    Lettering font("Liberation Sans:bold:italic");
    float size = 30;
    font.SetSize(size, size);
    float width = font.Measure("Brakewater!");
    size *= 160.0f / width;
    font.SetSize(size, size);
    width = font.Measure("Brakewater!");
    float x0 = (w - width) / 2 - 6, baseline = 32.0f;

    Image shadow(w, h, 1), letters(w, h, 1);
    font.Draw(shadow, "Brakewater!", x0 + 1.5f, baseline + 1.5f);
    Blur(shadow, 1.6f, false);
    font.Draw(letters, "Brakewater!", x0, baseline);
    Image outline = letters;
    Blur(outline, 0.9f, false);
    for (float& v : outline.data)
        v = std::min(1.0f, v * 2.5f);
    FillMask(image, shadow, Color{0, 0, 0, 0.9f});
    FillMask(image, outline, Rgb(8, 12, 30));
    // Letters: white at the top to pale gold at the baseline.
    FillMask(image, letters, [&](int, int y) {
        float t = std::clamp((y - (baseline - size * 0.72f)) / (size * 0.72f), 0.0f, 1.0f);
        return Mix(Rgb(255, 255, 255), Rgb(255, 206, 120), t);
    });
    // Thin gold rule under the banner's edge.
    for (int x = 0; x < w; ++x) {
        float fade = std::sin(3.14159f * (x + 0.5f) / w);
        image.Blend(x, h - 2, Rgb(200, 150, 70), 0.8f * fade);
    }
    return image;
}

Image MakeLoading(uint64_t seed) {
    Random random(seed, "loading");
    const int w = 512, h = 384;
    const float horizon = 262;
    Image image(w, h, 3);
    PaintDuskBanner(image, horizon, random.Next(), 2.6f);
    // The setting sun, half under the horizon, and the first stars.
    for (int y = 0; y < int(horizon); ++y)
        for (int x = 0; x < w; ++x) {
            float dx = x + 0.5f - w * 0.5f, dy = y + 0.5f - horizon;
            float r = std::sqrt(dx * dx + dy * dy);
            image.AddLight(x, y, Rgb(255, 170, 80), 0.55f * std::exp(-r / 60.0f));
            image.Blend(x, y, Rgb(255, 214, 150), Smoothstep(19.0f, 17.5f, r));
        }
    for (int i = 0; i < 140; ++i) {
        int x = random.Below(w), y = random.Below(int(horizon * 0.55f));
        float b = random.Range(0.15f, 0.8f) * (1 - y / (horizon * 0.55f));
        image.AddLight(x, y, Rgb(220, 225, 255), b);
    }
    // Carrier on the horizon to the right, a pair of fighters above it.
    FillPolygon(image, CarrierSideView(282, horizon + 1.5f, 170), Rgb(8, 8, 16));
    FillPolygon(image, {FighterTopView(392, 62, 12, 1.4f)}, Rgb(14, 14, 30));
    FillPolygon(image, {FighterTopView(428, 48, 9, 1.4f)}, Rgb(14, 14, 30));

    Lettering title("Liberation Sans:bold:italic");
    float size = 80;
    title.SetSize(size, size);
    size *= 400.0f / title.Measure("Brakewater!");
    title.SetSize(size, size);
    float tw = title.Measure("Brakewater!");
    float x0 = (w - tw) / 2 - 6, baseline = 150;
    Image letters(w, h, 1), shadow(w, h, 1);
    title.Draw(letters, "Brakewater!", x0, baseline);
    title.Draw(shadow, "Brakewater!", x0 + 4, baseline + 4);
    Blur(shadow, 4.0f, false);
    Image outline = letters;
    Blur(outline, 1.6f, false);
    for (float& v : outline.data)
        v = std::min(1.0f, v * 2.5f);
    FillMask(image, shadow, Color{0, 0, 0, 0.85f});
    FillMask(image, outline, Rgb(10, 14, 34));
    FillMask(image, letters, [&](int, int y) {
        float t = std::clamp((y - (baseline - size * 0.72f)) / (size * 0.72f), 0.0f, 1.0f);
        return Mix(Rgb(255, 255, 255), Rgb(255, 196, 100), t);
    });

    Lettering sub("Liberation Sans:bold");
    sub.SetSize(26, 26);
    std::string line = "Corvane III Demo";
    float sw = sub.Measure(line);
    Image subText(w, h, 1), subShadow(w, h, 1);
    sub.Draw(subText, line, (w - sw) / 2, baseline + 42);
    sub.Draw(subShadow, line, (w - sw) / 2 + 2, baseline + 44);
    Blur(subShadow, 2.0f, false);
    FillMask(image, subShadow, Color{0, 0, 0, 0.8f});
    FillMask(image, subText, Rgb(210, 220, 240));

    // Fade to black towards the edges: the picture sits in a black window.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float ex = std::min(x + 0.5f, w - x - 0.5f) / 48.0f,
                  ey = std::min(y + 0.5f, h - y - 0.5f) / 48.0f;
            float f = Smoothstep(0.0f, 1.0f, std::min(ex, ey));
            float* p = image.At(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] *= f;
        }
    return image;
}

Image MakeIcon(uint64_t, int size) {
    // Drawn on a 64-pixel grid scaled to the size, so each size is sharp on its own.
    const int s = size;
    const float k = float(size) / 64.0f;
    Image icon(s, s, 4, 0.0f);
    Image badge = PolygonMask(s, s, {RoundedRect(1 * k, 1 * k, 63 * k, 63 * k, 13 * k)});
    ColorRamp sky({{0.0f, Rgb(90, 170, 240)},
                   {0.62f, Rgb(30, 90, 190)},
                   {0.63f, Rgb(14, 50, 120)},
                   {1.0f, Rgb(6, 22, 60)}});
    FillMask(icon, badge, [&](int x, int y) {
        Color c = sky((y + 0.5f) / s);
        const float gx = x / k, gy = y / k;
        if (gy > 40) {
            // Two bands of waves on the sea.
            float wave = std::sin(gx * 0.35f + gy * 0.9f) * 0.5f + 0.5f;
            c = Mix(c, Rgb(60, 120, 200), wave * 0.25f);
        }
        return c;
    });
    // Rim light on the badge.
    Image rim = PolygonMask(s, s,
                            {RoundedRect(1 * k, 1 * k, 63 * k, 63 * k, 13 * k),
                             RoundedRect(3 * k, 3 * k, 61 * k, 61 * k, 11 * k)});
    FillMask(icon, rim, Color{1, 1, 1, 0.35f});

    Contour plane = FighterTopView(32 * k, 29 * k, 25 * k, 0.7854f);
    Contour shadowShape = plane;
    for (Point& p : shadowShape)
        p = {p.x + 2.5f * k, p.y + 3.5f * k};
    Image shadow = PolygonMask(s, s, {shadowShape});
    Blur(shadow, 1.5f * k, false);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            shadow.At(x, y)[0] *= badge.At(x, y)[0];
    FillMask(icon, shadow, Color{0, 0, 0.1f, 0.5f});
    FillMask(icon, PolygonMask(s, s, {plane}), [&](int x, int y) {
        float t = std::clamp((x / k - y / k + 40) / 80.0f, 0.0f, 1.0f);
        return Mix(Rgb(255, 255, 255), Rgb(200, 215, 235), t);
    });
    // Red roundels on the wings.
    float c = std::cos(0.7854f), sn = std::sin(0.7854f);
    for (float side : {-0.6f, 0.6f}) {
        float px = side, py = 0.03f;
        float x = 32 * k + 25 * k * (px * c - py * sn), y = 29 * k + 25 * k * (px * sn + py * c);
        FillPolygon(icon, {Ellipse(x, y, 2.6f * k, 2.6f * k, 24)}, Rgb(210, 30, 30));
    }
    return icon;
}

} // namespace datagen
