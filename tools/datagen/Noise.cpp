// Noise: hashed-lattice gradient noise with quintic fade; see Noise.h.
#include "tools/datagen/Noise.h"

#include <cmath>

namespace datagen {

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= x * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= y * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    h ^= z * 0xD3A2646Cu;
    h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

int Wrap(int i, int period) {
    int m = i % period;
    return m < 0 ? m + period : m;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

float Grad2(uint32_t h, float dx, float dy) {
    // Sixteen evenly spread directions.
    static const float table[16][2] = {
        {1.0f, 0.0f},  {0.9239f, 0.3827f},   {0.7071f, 0.7071f},   {0.3827f, 0.9239f},
        {0.0f, 1.0f},  {-0.3827f, 0.9239f},  {-0.7071f, 0.7071f},  {-0.9239f, 0.3827f},
        {-1.0f, 0.0f}, {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
        {0.0f, -1.0f}, {0.3827f, -0.9239f},  {0.7071f, -0.7071f},  {0.9239f, -0.3827f}};
    const float* g = table[h & 15];
    return g[0] * dx + g[1] * dy;
}

float Grad3(uint32_t h, float dx, float dy, float dz) {
    switch (h % 12) {
    case 0:
        return dx + dy;
    case 1:
        return -dx + dy;
    case 2:
        return dx - dy;
    case 3:
        return -dx - dy;
    case 4:
        return dx + dz;
    case 5:
        return -dx + dz;
    case 6:
        return dx - dz;
    case 7:
        return -dx - dz;
    case 8:
        return dy + dz;
    case 9:
        return -dy + dz;
    case 10:
        return dy - dz;
    default:
        return -dy - dz;
    }
}

} // namespace

float Noise2(float x, float y, int periodX, int periodY, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float dx = x - fx, dy = y - fy;
    int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    float n00 = Grad2(Hash(x0, y0, 0, seed), dx, dy);
    float n10 = Grad2(Hash(x1, y0, 0, seed), dx - 1, dy);
    float n01 = Grad2(Hash(x0, y1, 0, seed), dx, dy - 1);
    float n11 = Grad2(Hash(x1, y1, 0, seed), dx - 1, dy - 1);
    float u = Fade(dx), v = Fade(dy);
    return 1.4142f * Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);
}

float Noise3(float x, float y, float z, int periodX, int periodY, int periodZ, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = int(fx), iy = int(fy), iz = int(fz);
    float dx = x - fx, dy = y - fy, dz = z - fz;
    int xs[2] = {Wrap(ix, periodX), Wrap(ix + 1, periodX)};
    int ys[2] = {Wrap(iy, periodY), Wrap(iy + 1, periodY)};
    int zs[2] = {Wrap(iz, periodZ), Wrap(iz + 1, periodZ)};
    float n[2][2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                n[k][j][i] = Grad3(Hash(xs[i], ys[j], zs[k], seed), dx - i, dy - j, dz - k);
    float u = Fade(dx), v = Fade(dy), w = Fade(dz);
    float a = Lerp(Lerp(n[0][0][0], n[0][0][1], u), Lerp(n[0][1][0], n[0][1][1], u), v);
    float b = Lerp(Lerp(n[1][0][0], n[1][0][1], u), Lerp(n[1][1][0], n[1][1][1], u), v);
    return Lerp(a, b, w);
}

float Fbm2(float x, float y, int period, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise2(x, y, period, period, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        period = period < kNoPeriod ? period * 2 : period;
    }
    return sum / norm * 1.6f;
}

float Fbm3(float x, float y, float z, int period, int periodZ, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise3(x, y, z, period, period, periodZ, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        z *= 2;
        period = period < kNoPeriod ? period * 2 : period;
        periodZ = periodZ < kNoPeriod ? periodZ * 2 : periodZ;
    }
    return sum / norm * 1.6f;
}

} // namespace datagen
