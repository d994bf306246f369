// TerrainPictures: the three islands — height maps (0 on the border, land from the water
// level up, a few thousand pixels above each tree line) and colour maps that match them
// pixel for pixel, with sand, grass, forest and rock and the sun's light baked in.
// Needs Draw, Noise, Random.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace datagen {

namespace {

constexpr int kSide = 256;

struct IslandStyle {
    const char* name;
    float height;  // units for pixel 255
    int landPixel; // water level as a pixel value
    int treePixel; // lowest pixel value where trees grow
    int landArea;  // pixels above the water level
    // Height profile: pixel values at fractions of the land area counted from the top
    // (0 is the summit, 1 the shore), ascending in height; the tree line is one of them.
    float profile[6][2];
    float ridged;     // share of sharp ridges in the relief
    float elongation; // stretch of the outline along one axis
    float angle;      // direction of that axis
};

const IslandStyle kIslands[3] = {
    {"terrain1",
     32,
     32,
     240,
     23000,
     {{1.0f, 32}, {0.85f, 46}, {0.6f, 100}, {0.35f, 172}, {0.17f, 239.5f}, {0.0f, 255}},
     0.75f,
     1.45f,
     0.5f},
    {"terrain2",
     32,
     32,
     224,
     25000,
     {{1.0f, 32}, {0.85f, 44}, {0.6f, 96}, {0.38f, 160}, {0.2f, 223.5f}, {0.0f, 250}},
     0.3f,
     1.2f,
     -0.4f},
    {"terrain3",
     12,
     86,
     171,
     17000,
     {{1.0f, 86}, {0.7f, 114}, {0.5f, 140}, {0.42f, 152}, {0.3f, 170.5f}, {0.0f, 228}},
     0.1f,
     1.3f,
     1.1f},
};

// Raw relief before it is mapped to pixel values: an outline from warped distance and a
// relief of smooth and ridged noise inside it, higher towards the middle.
float RawHeight(const IslandStyle& s, float u, float v, uint32_t seed) {
    float wu = u + 0.3f * Fbm2(u * 1.5f + 3.1f, v * 1.5f, kNoPeriod, 5, seed + 1);
    float wv = v + 0.3f * Fbm2(u * 1.5f, v * 1.5f + 7.3f, kNoPeriod, 5, seed + 2);
    float ca = std::cos(s.angle), sa = std::sin(s.angle);
    float a = (wu * ca + wv * sa) / s.elongation, b = -wu * sa + wv * ca;
    float d = std::sqrt(a * a + b * b);
    float outline = 1.0f - Smoothstep(0.2f, 0.8f, d);
    float smooth = Fbm2(u * 2.5f, v * 2.5f, kNoPeriod, 6, seed + 3) * 0.5f + 0.5f;
    float ridges = 0, amp = 0.5f, freq = 2.6f;
    for (int o = 0; o < 6; ++o) {
        float n =
            1.0f - std::fabs(Noise2(u * freq + 11.0f, v * freq - 5.0f, kNoPeriod, kNoPeriod, seed + 10 + o));
        ridges += amp * n * n;
        amp *= 0.48f;
        freq *= 2.03f;
    }
    float relief = (1 - s.ridged) * smooth + s.ridged * ridges;
    return outline * (0.3f + 0.7f * relief) + 0.35f * outline * outline;
}

// Monotone cubic (Fritsch–Carlson) through ascending points, flat beyond the last one.
float MonotoneCurve(const std::vector<float>& xs, const std::vector<float>& ys, float x) {
    size_t n = xs.size();
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    std::vector<float> d(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i)
        d[i] = (ys[i + 1] - ys[i]) / std::max(1e-6f, xs[i + 1] - xs[i]);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        m[i] = d[i - 1] * d[i] <= 0 ? 0 : 2 / (1 / d[i - 1] + 1 / d[i]);
    size_t i = 0;
    while (x > xs[i + 1])
        ++i;
    float hgt = xs[i + 1] - xs[i], t = (x - xs[i]) / hgt;
    float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * hgt * m[i] + (-2 * t3 + 3 * t2) * ys[i + 1] +
           (t3 - t2) * hgt * m[i + 1];
}

} // namespace

// Height map of island `index` as unrounded pixel values / 255; the colour map is lit
// from these so that the 8-bit steps do not show as contour lines.
Image SmoothIslandHeights(int index, uint64_t seed) {
    const IslandStyle& s = kIslands[index];
    Random random(seed, s.name);
    uint32_t noiseSeed = random.Next();
    std::vector<float> raw(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            float u = (c + 0.5f) / kSide * 2 - 1, v = (r + 0.5f) / kSide * 2 - 1;
            raw[r * kSide + c] = RawHeight(s, u, v, noiseSeed);
        }
    // Map the relief monotonically so that the land has the wanted size and its heights
    // follow the profile: a band of beach, slopes, and the wanted area above the tree line.
    // Soften the relief a little: sharp noise ridges would stand as sheer walls.
    {
        Image soft(kSide, kSide, 1);
        soft.data = raw;
        Blur(soft, 2.0f, false);
        raw = soft.data;
    }
    std::vector<float> sorted = raw;
    std::sort(sorted.begin(), sorted.end());
    std::vector<float> xs, ys;
    for (int i = 0; i < 6; ++i) {
        size_t rank = std::min(sorted.size() - 1, sorted.size() - size_t(s.profile[i][0] * s.landArea));
        xs.push_back(sorted[rank]);
        ys.push_back(s.profile[i][1]);
    }
    float hLand = xs[0];
    Image heights(kSide, kSide, 1);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            float h = raw[r * kSide + c];
            float p = h >= hLand ? MonotoneCurve(xs, ys, h)
                                 : s.landPixel * std::pow(std::max(0.0f, h / hLand), 3.0f);
            // The sea floor falls to 0 towards the border.
            float edge = float(std::min(std::min(r, c), std::min(kSide - 1 - r, kSide - 1 - c)));
            p *= Smoothstep(0.0f, 14.0f, edge);
            heights.At(c, r)[0] = std::clamp(p, 0.0f, 255.0f) / 255.0f;
        }
    return heights;
}

Image MakeIslandHeights(int index, uint64_t seed) {
    Image heights = SmoothIslandHeights(index, seed);
    for (float& h : heights.data)
        h = std::round(h * 255.0f) / 255.0f;
    return heights;
}

// Colour map of island `index`, 512 × 512, sampled from its height map.
Image MakeIslandColours(int index, uint64_t seed) {
    const IslandStyle& s = kIslands[index];
    Image heights = SmoothIslandHeights(index, seed);
    Random random(seed, std::string(s.name) + ".jpg");
    uint32_t ns = random.Next();
    const int side = 512;
    const float unitsPerPixel = 256.0f / (kSide - 1);
    const float level = s.landPixel * s.height / 255.0f, treeLine = s.treePixel * s.height / 255.0f;
    auto heightAt = [&](float hx, float hy) {
        // Height in units above the water at height-map coordinates (pixel centres at integers).
        hx = std::clamp(hx, 0.0f, kSide - 1.0f);
        hy = std::clamp(hy, 0.0f, kSide - 1.0f);
        return heights.Sample(hx + 0.5f, hy + 0.5f, false).r * s.height - level;
    };
    // Hollows (ground below its surroundings) are shaded a little darker.
    Image smoothHeights = heights;
    Blur(smoothHeights, 4.0f, false);

    const bool tropical = index == 2;
    const Color wetSand = tropical ? Rgb(176, 160, 120) : Rgb(140, 124, 92);
    const Color drySand = tropical ? Rgb(238, 226, 180) : Rgb(214, 196, 146);
    const Color grassA = tropical ? Rgb(120, 160, 60) : index == 0 ? Rgb(92, 128, 58) : Rgb(110, 146, 56);
    const Color grassB = tropical ? Rgb(150, 170, 80) : index == 0 ? Rgb(120, 136, 70) : Rgb(140, 156, 72);
    const Color forestA = tropical ? Rgb(52, 108, 36) : index == 0 ? Rgb(28, 64, 34) : Rgb(42, 86, 30);
    const Color forestB = tropical ? Rgb(84, 132, 48) : index == 0 ? Rgb(50, 88, 46) : Rgb(70, 112, 40);
    const Color rockA = Rgb(112, 100, 84), rockB = Rgb(140, 128, 108);
    const float sunY = 0.41f, sunZ = -0.91f;

    Image image(side, side, 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float hx = (x + 0.5f) * (kSide - 1) / side, hy = (y + 0.5f) * (kSide - 1) / side;
            float e = heightAt(hx, hy);
            float gx = (heightAt(hx + 0.5f, hy) - heightAt(hx - 0.5f, hy)) / unitsPerPixel;
            float gz = (heightAt(hx, hy + 0.5f) - heightAt(hx, hy - 0.5f)) / unitsPerPixel;
            float slope = std::sqrt(gx * gx + gz * gz);
            float nl = 1.0f / std::sqrt(gx * gx + 1 + gz * gz);
            float lit = (sunY - gz * sunZ) * nl; // n · sun with n = (-gx, 1, -gz) / |..|
            float u = x / float(side), v = y / float(side);
            float fine = Fbm2(u * 48, v * 48, kNoPeriod, 3, ns + 1);
            float coarse = Fbm2(u * 6, v * 6, kNoPeriod, 4, ns + 2);

            float sandTop = tropical ? 1.3f : 0.9f;
            Color c = Mix(wetSand, drySand, Smoothstep(-0.1f, 0.45f, e + 0.1f * fine));
            // Under water (hidden by the sea, but seen on the shore cells' edges): shallows.
            Color shallow = Mix(Rgb(20, 60, 90), Rgb(70, 140, 140), Smoothstep(-3.0f, -0.3f, e));
            c = Mix(shallow, c, Smoothstep(-0.4f, 0.0f, e));
            Color grass = Mix(grassA, grassB, Smoothstep(-0.4f, 0.6f, coarse + 0.3f * fine));
            c = Mix(c, grass, Smoothstep(sandTop, sandTop + 0.7f, e + 0.35f * coarse + 0.15f * fine));
            // Forest where trees grow, its canopy a mottle of crowns.
            float crowns = Fbm2(u * 90, v * 90, kNoPeriod, 2, ns + 3);
            Color forest = Mix(forestA, forestB, Smoothstep(-0.5f, 0.7f, crowns + 0.4f * coarse));
            // Woods thin out down the slopes below the tree line.
            float fEdge = treeLine - level - 0.35f;
            float woods = Smoothstep(fEdge - 0.6f, fEdge, e + 0.25f * fine);
            float copses = 0.8f * Smoothstep(fEdge - 5.0f, fEdge - 1.0f, e + 2.5f * coarse) *
                           Smoothstep(-0.1f, 0.35f, crowns + 0.3f * coarse) *
                           Smoothstep(sandTop + 0.4f, sandTop + 1.2f, e); // never on the beach
            woods = std::max(woods, copses);
            c = Mix(c, forest, woods);
            // Bare rock on steep slopes.
            float rockAmount = Smoothstep(1.0f, 1.5f, slope + 0.3f * coarse);
            Color rock = Mix(rockA, rockB, Smoothstep(-0.7f, 0.7f, fine + 0.6f * coarse));
            c = Mix(c, rock, rockAmount * Smoothstep(0.5f, 1.5f, e));
            // Light: flat ground keeps its colour, slopes facing the sun brighten.
            float shade = std::clamp(0.5f + 0.5f * lit / sunY, 0.55f, 1.3f);
            float hollow = (smoothHeights.Sample(hx + 0.5f, hy + 0.5f, false).r -
                            heights.Sample(hx + 0.5f, hy + 0.5f, false).r) *
                           s.height;
            shade *= std::clamp(1.0f - 0.08f * hollow, 0.75f, 1.1f);
            shade *= 1.0f + 0.06f * fine;
            image.Set(x, y, Scale(c, shade));
        }
    return image;
}

} // namespace datagen
