// Random: xoshiro128** seeded through SplitMix64; see Random.h.
#include "tools/datagen/Random.h"

namespace datagen {

namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

} // namespace

Random::Random(uint64_t seed) {
    uint64_t s = seed;
    uint64_t a = SplitMix(s), b = SplitMix(s);
    state[0] = uint32_t(a);
    state[1] = uint32_t(a >> 32);
    state[2] = uint32_t(b);
    state[3] = uint32_t(b >> 32) | 1u;
}

Random::Random(uint64_t seed, std::string_view name) : Random(seed) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    *this = Random(seed ^ h);
}

uint32_t Random::Next() {
    uint32_t result = Rotl(state[1] * 5, 7) * 9;
    uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 11);
    return result;
}

float Random::Unit() {
    return float(Next() >> 8) * (1.0f / 16777216.0f);
}

int Random::Below(int n) {
    return n <= 0 ? 0 : int((uint64_t(Next()) * uint64_t(n)) >> 32);
}

float Random::Normal() {
    return (Unit() + Unit() + Unit() + Unit() - 2.0f) * 1.7320508f;
}

} // namespace datagen
