// WaterPictures: sixteen frames of sea surface and the ground's detail texture. The sea
// is a sum of travelling waves whose wave vectors fit the tile a whole number of times and
// whose phases advance a whole number of turns over the sixteen frames, plus a looping
// ripple noise, so every frame tiles and the last frame leads into the first.
// Needs Draw, Noise, Random.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr int kWaterSide = 256;
constexpr int kFrames = 16;
constexpr float kTau = 6.2831853f;

struct Wave {
    int m, n;  // cycles across the tile along x and y
    int turns; // whole phase turns over the loop
    float amplitude, phase;
};

std::vector<Wave> MakeWaves(uint64_t seed) {
    Random random(seed, "water waves");
    std::vector<Wave> waves;
    // A main wind direction with spread; longer waves are higher and slower.
    float wind = 0.6f;
    while (waves.size() < 28) {
        float dir = wind + random.Normal() * 0.45f;
        float cycles = 2.0f + random.Unit() * random.Unit() * 14.0f;
        int m = int(std::lround(std::cos(dir) * cycles)), n = int(std::lround(std::sin(dir) * cycles));
        if (m == 0 && n == 0) continue;
        float k = std::sqrt(float(m * m + n * n));
        int turns = std::max(1, int(std::lround(0.55f * std::sqrt(k))));
        waves.push_back({m, n, turns, 1.0f / std::pow(k, 1.1f), random.Unit() * kTau});
    }
    return waves;
}

} // namespace

Image MakeWaterFrame(int frame, uint64_t seed) {
    std::vector<Wave> waves = MakeWaves(seed);
    Random random(seed, "water ripples");
    uint32_t noiseSeed = random.Next();
    const int s = kWaterSide;
    float time = float(frame) / kFrames;
    // Height field of this frame, in arbitrary units.
    std::vector<float> h(s * s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float u = float(x) / s, v = float(y) / s, sum = 0;
            for (const Wave& w : waves)
                sum += w.amplitude * std::cos(kTau * (w.m * u + w.n * v - w.turns * time) + w.phase);
            // Fine ripples: noise tiling in space and looping in time.
            sum += 0.06f * Fbm3(u * 16, v * 16, time * 4, 16, 4, 3, noiseSeed);
            h[y * s + x] = sum;
        }
    // Seen from a low camera: the view direction (towards the eye) and the sun behind the
    // surface give a Fresnel mix of deep water and sky, and glints on the right facets.
    const float vx = 0.0f, vy = 0.45f, vz = 0.89f;
    const float lx = 0.25f, ly = 0.45f, lz = -0.86f;
    float hx = vx + lx, hy = vy + ly, hz = vz + lz;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;
    Image image(s, s, 3);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            auto at = [&](int px, int py) { return h[((py + s) % s) * s + (px + s) % s]; };
            float gx = (at(x + 1, y) - at(x - 1, y)) * 2.2f, gz = (at(x, y + 1) - at(x, y - 1)) * 2.2f;
            float len = std::sqrt(gx * gx + gz * gz + 1);
            float nx = -gx / len, ny = 1 / len, nz = -gz / len;
            float cosView = std::clamp(nx * vx + ny * vy + nz * vz, 0.0f, 1.0f);
            float fresnel = 0.02f + 0.98f * std::pow(1 - cosView, 5.0f);
            float height = at(x, y);
            Color water = Mix(Rgb(8, 52, 72), Rgb(24, 96, 104), std::clamp(0.5f + 0.6f * height, 0.0f, 1.0f));
            Color c = Mix(water, Rgb(120, 165, 200), std::clamp(fresnel * 1.4f, 0.0f, 1.0f));
            float spec = std::max(0.0f, nx * hx + ny * hy + nz * hz);
            c = Add(c, Scale(Color{1, 1, 0.94f}, 1.1f * std::pow(spec, 900.0f)));
            image.Set(x, y, c);
        }
    return image;
}

Image MakeDetail(uint64_t seed) {
    Random random(seed, "detail");
    uint32_t noiseSeed = random.Next();
    const int s = 256;
    Image image(s, s, 3);
    std::vector<float> v(s * s);
    double mean = 0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float u = float(x) / s, w = float(y) / s;
            float n = 0.6f * Fbm2(u * 8, w * 8, 8, 5, noiseSeed) +
                      0.4f * Noise2(u * 64, w * 64, 64, 64, noiseSeed + 9);
            v[y * s + x] = n;
            mean += n;
        }
    mean /= s * s;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float g = 0.5f + 0.09f * float(v[y * s + x] - mean);
            image.Set(x, y, {g, g, g});
        }
    return image;
}
} // namespace datagen
