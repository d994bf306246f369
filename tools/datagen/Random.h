// Random: the generator's own pseudo-random numbers (SplitMix64 seeding a xoshiro128**),
// so every picture comes out the same on every machine and every run. Needs nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace datagen {

class Random {
  public:
    explicit Random(uint64_t seed);
    // A generator whose seed mixes a base seed with a name, so each entry has its own stream.
    Random(uint64_t seed, std::string_view name);

    uint32_t Next();
    // Uniform in [0, 1).
    float Unit();
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    // Uniform integer in [0, n).
    int Below(int n);
    // Roughly normal (sum of four uniforms), mean 0, deviation 1.
    float Normal();

  private:
    uint32_t state[4];
};

} // namespace datagen
