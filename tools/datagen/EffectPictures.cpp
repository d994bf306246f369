// EffectPictures: the sun's halo, the lens-flare tiles, the fire and smoke particles and
// the deep-space atlas of the star field. All are drawn on black, which the scenes treat
// as transparent (additive blending or grey as alpha). Needs Draw, Noise, Random.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// 1 in the middle, falling smoothly to exactly 0 at radius 1.
float EdgeFade(float r) {
    return r >= 1 ? 0.0f : Smoothstep(1.0f, 0.75f, r);
}

} // namespace

Image MakeLight(uint64_t seed) {
    Random random(seed, "light");
    uint32_t ns = random.Next();
    const int s = 256;
    Image image(s, s, 3);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            float core = std::exp(-r * r / 0.004f);
            float glow = std::exp(-r * r / 0.06f) * 0.7f + std::exp(-r / 0.3f) * 0.5f;
            // Faint rays.
            float rays = 0.5f + 0.5f * Noise2(a * 12 / kPi, 0.5f, 24, 1, ns);
            glow += 0.18f * rays * std::exp(-r / 0.3f);
            float v = (core + glow) * EdgeFade(r);
            Color warm = Mix(Color{1.0f, 0.85f, 0.55f}, Color{1, 1, 0.95f}, std::min(1.0f, core + 0.3f));
            image.Set(x, y, Scale(warm, std::min(1.2f, v)));
        }
    return image;
}

Image MakeLensFlares(uint64_t) {
    const int s = 256, t = 128;
    Image image(s, s, 3);
    for (int tile = 0; tile < 4; ++tile) {
        int ox = (tile % 2) * t, oy = (tile / 2) * t;
        for (int y = 0; y < t; ++y)
            for (int x = 0; x < t; ++x) {
                float dx = (x + 0.5f) / t * 2 - 1, dy = (y + 0.5f) / t * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
                float v = 0;
                Color tint = {1, 1, 1};
                if (tile == 0) { // soft disc, a little brighter at its rim
                    v = Smoothstep(0.85f, 0.7f, r) * (0.35f + 0.3f * Smoothstep(0.3f, 0.75f, r));
                    tint = {0.85f, 0.95f, 1.0f};
                } else if (tile == 1) { // thin ring
                    v = std::exp(-std::pow((r - 0.75f) / 0.035f, 2.0f)) + 0.08f * Smoothstep(0.8f, 0.6f, r);
                    tint = {1.0f, 0.9f, 0.8f};
                } else if (tile == 2) { // hexagonal iris
                    float sector = std::fmod(a + kPi + kPi / 6, kPi / 3) - kPi / 6;
                    float hex = r * std::cos(sector) / std::cos(kPi / 6) * 1.0f;
                    v = Smoothstep(0.8f, 0.74f, hex) * (0.3f + 0.35f * Smoothstep(0.3f, 0.78f, hex));
                    tint = {0.9f, 1.0f, 0.9f};
                } else { // starburst glow
                    float rays = std::pow(std::fabs(std::cos(a * 3)), 40.0f) +
                                 0.6f * std::pow(std::fabs(std::cos(a * 3 + kPi / 2)), 60.0f);
                    v = std::exp(-r * r / 0.03f) + rays * std::exp(-r / 0.25f) * 0.9f +
                        0.25f * std::exp(-r / 0.2f);
                    tint = {1.0f, 0.97f, 0.9f};
                }
                v *= EdgeFade(r * 1.02f);
                image.Set(ox + x, oy + y, Scale(tint, std::min(1.0f, v)));
            }
    }
    return image;
}

Image MakeFire(uint64_t seed) {
    Random random(seed, "fire");
    uint32_t ns = random.Next();
    const int s = 128;
    Image image(s, s, 1);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            // A flickering outline: the radius wobbles with angle.
            float edge = 0.86f + 0.12f * Noise2(a * 3 / kPi + 3, 0.5f, 6, 1, ns);
            float body = Smoothstep(edge, 0.0f, r);
            // Licks of flame: ridged noise, brighter towards the middle.
            float lick = 1 - std::fabs(Fbm2(dx * 2.5f + 10, dy * 2.5f, kNoPeriod, 4, ns + 1));
            float v = std::pow(body, 1.6f) * (0.3f + 0.8f * lick * lick) + 0.55f * std::exp(-r * r / 0.07f);
            image.At(x, y)[0] = std::min(1.0f, v) * EdgeFade(r);
        }
    return image;
}

Image MakeSmoke(uint64_t seed) {
    Random random(seed, "smoke");
    uint32_t ns = random.Next();
    const int s = 128;
    Image image(s, s, 1);
    // A puff made of a few overlapping soft balls, with billowy texture.
    struct Ball {
        float x, y, r;
    };
    std::vector<Ball> balls = {{0, 0, 0.55f}};
    for (int i = 0; i < 6; ++i) {
        float a = random.Range(0, 2 * kPi), d = random.Range(0.2f, 0.38f);
        balls.push_back({std::cos(a) * d, std::sin(a) * d, random.Range(0.28f, 0.42f)});
    }
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float sum = 0;
            for (const Ball& b : balls) {
                float d2 = ((dx - b.x) * (dx - b.x) + (dy - b.y) * (dy - b.y)) / (b.r * b.r);
                sum += std::exp(-d2 * 2.2f);
            }
            float density = 1 - std::exp(-1.6f * sum);
            float billow = Fbm2(dx * 3.5f, dy * 3.5f, kNoPeriod, 4, ns) * 0.5f + 0.5f;
            float v = density * (0.55f + 0.55f * billow);
            float r = std::sqrt(dx * dx + dy * dy);
            image.At(x, y)[0] = std::clamp(v * 0.9f, 0.0f, 1.0f) * EdgeFade(r);
        }
    return image;
}

namespace {

// Deep-space pictures for one 128 × 128 tile of the star atlas; (u, v) in [-1, 1].
void SpiralGalaxy(Image& image, int ox, int oy, Random& random, uint32_t ns, int arms) {
    float tilt = random.Range(0.35f, 0.8f), turn = random.Range(0, kPi), twist = random.Range(2.2f, 3.4f);
    Color core = {1.0f, 0.9f, 0.7f},
          arm = random.Unit() < 0.5f ? Color{0.6f, 0.75f, 1.0f} : Color{0.8f, 0.75f, 1.0f};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 64 - 1, v = (y + 0.5f) / 64 - 1;
            float cu = std::cos(turn) * u + std::sin(turn) * v,
                  cv = (-std::sin(turn) * u + std::cos(turn) * v) / tilt;
            float r = std::sqrt(cu * cu + cv * cv), a = std::atan2(cv, cu);
            float spiral = std::cos(arms * (a - twist * std::log(r + 0.05f)));
            float armDensity = std::pow(std::max(0.0f, spiral), 2.0f) * std::exp(-r / 0.32f);
            float dust = Fbm2(cu * 6, cv * 6, kNoPeriod, 4, ns) * 0.5f + 0.5f;
            float bulge = std::exp(-r * r / 0.012f);
            Color c = Add(Scale(core, bulge * 1.2f + 0.25f * std::exp(-r / 0.15f)),
                          Scale(arm, armDensity * (0.5f + 0.8f * dust) * 1.1f));
            float fade = EdgeFade(std::sqrt(u * u + v * v));
            image.AddLight(ox + x, oy + y, c, fade);
        }
}

void EllipticalGalaxy(Image& image, int ox, int oy, Random& random) {
    float e = random.Range(0.45f, 0.9f), turn = random.Range(0, kPi), size = random.Range(0.15f, 0.22f);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 64 - 1, v = (y + 0.5f) / 64 - 1;
            float cu = std::cos(turn) * u + std::sin(turn) * v,
                  cv = (-std::sin(turn) * u + std::cos(turn) * v) / e;
            float r = std::sqrt(cu * cu + cv * cv);
            float glow = 0.9f * std::exp(-r * r / 0.004f) + 1.3f * std::exp(-r / size);
            image.AddLight(ox + x, oy + y, {1.0f, 0.88f, 0.72f}, glow * EdgeFade(std::sqrt(u * u + v * v)));
        }
}

void GlobularCluster(Image& image, int ox, int oy, Random& random) {
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 64 - 1, v = (y + 0.5f) / 64 - 1;
            float r = std::sqrt(u * u + v * v);
            image.AddLight(ox + x, oy + y, {1.0f, 0.95f, 0.8f},
                           0.45f * std::exp(-r * r / 0.03f) * EdgeFade(r));
        }
    for (int i = 0; i < 900; ++i) {
        float r = std::fabs(random.Normal()) * 0.22f, a = random.Range(0, 2 * kPi);
        float px = 64 + std::cos(a) * r * 64, py = 64 + std::sin(a) * r * 64;
        float b = random.Range(0.3f, 1.0f);
        Color c = random.Unit() < 0.3f ? Color{1.0f, 0.8f, 0.6f} : Color{0.9f, 0.95f, 1.0f};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                float fx = px + dx - std::floor(px) - 0.5f, fy = py + dy - std::floor(py) - 0.5f;
                float w = std::exp(-(fx * fx + fy * fy) * 2.5f);
                float rr = std::sqrt((px - 64) * (px - 64) + (py - 64) * (py - 64)) / 64;
                image.AddLight(ox + int(px) + dx, oy + int(py) + dy, c, b * w * EdgeFade(rr));
            }
    }
}

void Nebula(Image& image, int ox, int oy, Random& random, uint32_t ns) {
    Color a = random.Unit() < 0.5f ? Color{1.0f, 0.3f, 0.45f} : Color{0.3f, 0.7f, 1.0f};
    Color b = random.Unit() < 0.5f ? Color{0.3f, 0.5f, 1.0f} : Color{1.0f, 0.6f, 0.3f};
    float sx = random.Range(-3, 3), sy = random.Range(-3, 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 64 - 1, v = (y + 0.5f) / 64 - 1;
            float r = std::sqrt(u * u + v * v);
            float wu = u + 0.4f * Fbm2(u * 2 + sx, v * 2 + sy, kNoPeriod, 4, ns + 1);
            float wv = v + 0.4f * Fbm2(u * 2 + sy, v * 2 - sx, kNoPeriod, 4, ns + 2);
            float gas = Fbm2(wu * 2.5f + sx, wv * 2.5f + sy, kNoPeriod, 6, ns, 0.55f) * 0.5f + 0.5f;
            float mixT = Fbm2(u * 1.5f - sy, v * 1.5f + sx, kNoPeriod, 3, ns + 3) * 0.5f + 0.5f;
            float wr = std::sqrt(wu * wu + wv * wv) * 0.8f + r * 0.2f; // ragged outline
            float shape = Smoothstep(0.95f, 0.1f, wr);
            float density = std::pow(std::max(0.0f, gas - 0.25f) * 1.6f, 1.6f) * shape;
            Color c = Mix(a, b, Smoothstep(0.3f, 0.7f, mixT));
            image.AddLight(ox + x, oy + y, c, density * 1.2f * EdgeFade(r));
        }
    // A few bright stars inside.
    for (int i = 0; i < 14; ++i) {
        float px = random.Range(20, 108), py = random.Range(20, 108), b = random.Range(0.4f, 1.0f);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                image.AddLight(ox + int(px) + dx, oy + int(py) + dy, {1, 1, 1},
                               b * std::exp(-(dx * dx + dy * dy) * 1.2f));
    }
}

} // namespace

Image MakeStars(uint64_t seed) {
    Random random(seed, "stars");
    Image image(512, 512, 3);
    // Kinds in atlas order: five nebulae, five spirals, three ellipticals, three clusters.
    const int kinds[16] = {0, 1, 2, 0, 3, 1, 0, 2, 1, 0, 3, 1, 2, 0, 3, 1};
    for (int tile = 0; tile < 16; ++tile) {
        int ox = (tile % 4) * 128, oy = (tile / 4) * 128;
        uint32_t ns = random.Next();
        switch (kinds[tile]) {
        case 0:
            Nebula(image, ox, oy, random, ns);
            break;
        case 1:
            SpiralGalaxy(image, ox, oy, random, ns, 2 + random.Below(2));
            break;
        case 2:
            EllipticalGalaxy(image, ox, oy, random);
            break;
        default:
            GlobularCluster(image, ox, oy, random);
            break;
        }
    }
    // Keep every tile's border black so the quads show no edge.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            int tx = x % 128, ty = y % 128;
            if (tx == 0 || ty == 0 || tx == 127 || ty == 127) image.Set(x, y, {0, 0, 0});
        }
    return image;
}

} // namespace datagen
