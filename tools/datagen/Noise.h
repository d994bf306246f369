// Noise: seeded gradient noise in two and three dimensions that repeats after a whole
// number of lattice cells on each axis, and fractal sums of it. Tiling pictures use the
// period; the others pass a period larger than anything they sample. Needs nothing.
#pragma once

#include <cstdint>

namespace datagen {

// Gradient noise, roughly in [-1, 1], repeating every `period` cells along each axis.
float Noise2(float x, float y, int periodX, int periodY, uint32_t seed);
float Noise3(float x, float y, float z, int periodX, int periodY, int periodZ, uint32_t seed);

// Fractal sum of `octaves` layers; each layer doubles the frequency and the period and
// scales the amplitude by `gain`. The result is normalised back to roughly [-1, 1].
float Fbm2(float x, float y, int period, int octaves, uint32_t seed, float gain = 0.5f);
float Fbm3(float x, float y, float z, int period, int periodZ, int octaves, uint32_t seed, float gain = 0.5f);

// A large period for noise that need not tile.
constexpr int kNoPeriod = 1 << 20;

} // namespace datagen
