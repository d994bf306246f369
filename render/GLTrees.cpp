// GLTrees.cpp — tree phases, the sawtooth sway and planting on an island. Needs the
// frame clock and rand().
#include "render/GLTrees.h"

#include "platform/FrameClock.h"

#include <cmath>
#include <cstdlib>

GLTrees::GLTrees(int capacity, int tilesPerRow, GLMaterial* material, float swayPeriod, float swayAmplitude)
    : GLBillboards<GLTreeInfo>(capacity, tilesPerRow, material), swayPeriod(swayPeriod),
      swayAmplitude(swayAmplitude) {}

bool GLTrees::AddTree(float x, float y, float z, float width, float height, int tile, bool mirrored,
                      int material) {
    auto* tree = new GLTreeInfo(x, y, z, width, height, tile, mirrored, material);
    tree->phase = (std::rand() % 100) * swayPeriod * 0.01f;
    return Append(tree);
}

bool GLTrees::AddBillboard(float x, float y, float z, float width, float height, int tile, bool mirrored,
                           int material) {
    return AddTree(x, y, z, width, height, tile, mirrored, material);
}

float GLTrees::Sway(float time, float period, float amplitude) {
    if (period == 0.0f) return 0.0f;
    const float k = 0.667f;
    const float phase = time / period;
    float e = phase - std::floor(phase);
    if (e > k) e = k / (1.0f - k) * (1.0f - e);
    return (1.0f / k) * amplitude * e;
}

float GLTrees::Lean(const GLTreeInfo& tree) const {
    if (swayPeriod == 0.0f) return 0.0f;
    return Sway(totalTime + tree.phase, swayPeriod, swayAmplitude);
}

int GLTrees::Plant(const GLHeightField& island, int count, float treeLine, int maxAttempts) {
    // Whole-unit columns and rows across the field, centred on its origin.
    const float wide = std::floor(island.sizeX + 0.5f), deep = std::floor(island.sizeZ + 0.5f);
    if (!(wide >= 1.0f && wide <= 1e6f && deep >= 1.0f && deep <= 1e6f)) return 0;
    const int columns = static_cast<int>(wide), rows = static_cast<int>(deep);
    int planted = 0;
    for (int attempt = 0; attempt < maxAttempts && planted < count; ++attempt) {
        const float x = (std::rand() % columns) - island.sizeX / 2.0f;
        const float z = (std::rand() % rows) - island.sizeZ / 2.0f;
        const float ground = island.Height(x, z);
        if (ground <= treeLine) continue;
        const int n = planted + 1;
        if (!AddTree(x, ground, z, 6.0f, 6.0f, n % 4, n < count / 2, 0)) break; // the stand is full
        planted = n;
    }
    return planted;
}
