// SkyPictures: the five faces of the mirrored sky box. One sky function of direction is
// sampled for every texel through the box's own geometry, so the faces meet without
// seams: deep blue zenith, haze near the fog colour at the horizon, a glow around the
// sun and scattered cumulus on a flat cloud layer. Needs Draw, Noise, Random.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Normalise(Vec3 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

const Vec3 kSun = {0.0f, 0.4138f, 0.9103f};

// Cloud thickness on the layer at horizontal position (x, z): 0 in clear sky, growing
// into the puffs. Big rounded shapes from smooth noise, cauliflower detail from billows.
float CloudThickness(float x, float z, uint32_t seed) {
    float shape = Fbm2(x * 0.55f, z * 0.55f, kNoPeriod, 3, seed, 0.45f);
    float billow = 0, amp = 0.5f, freq = 2.2f, norm = 0;
    for (int o = 0; o < 4; ++o) {
        billow += amp * std::fabs(Noise2(x * freq, z * freq, kNoPeriod, kNoPeriod, seed + 20 + o));
        norm += amp;
        amp *= 0.5f;
        freq *= 2.0f;
    }
    float n = 0.75f * shape + 0.45f * (billow / norm - 0.3f);
    return std::max(0.0f, n - 0.12f);
}

Color SkyColor(Vec3 d, uint32_t seed) {
    float up = std::max(0.0f, d.y);
    ColorRamp ramp({{0.0f, {0.42f, 0.44f, 0.98f}},
                    {0.08f, {0.38f, 0.46f, 0.95f}},
                    {0.35f, {0.2f, 0.36f, 0.84f}},
                    {1.0f, {0.08f, 0.2f, 0.6f}}});
    Color sky = ramp(std::pow(up, 0.8f));
    float cosSun = std::clamp(d.x * kSun.x + d.y * kSun.y + d.z * kSun.z, -1.0f, 1.0f);
    float angle = std::acos(cosSun);
    // Broad warm brightening towards the sun and a tighter glow around it.
    sky = Add(sky, Scale(Color{1.0f, 0.9f, 0.7f}, 0.25f * std::exp(-angle * angle / 0.35f)));
    sky = Add(sky, Scale(Color{1.0f, 0.95f, 0.8f}, 0.55f * std::exp(-angle * angle / 0.012f)));

    if (up > 0.015f) {
        const float layer = 1.0f;
        float x = d.x / d.y * layer, z = d.z / d.y * layer;
        float thick = CloudThickness(x, z, seed);
        float density = Smoothstep(0.0f, 0.12f, thick);
        if (density > 0) {
            // Seen from below: grey bases where the cloud is thick, bright rims, and a
            // silver edge on the side towards the sun.
            float toward = CloudThickness(x + kSun.x * 0.3f, z + kSun.z * 0.3f, seed);
            Color base = {0.6f, 0.64f, 0.76f}, bright = {1.0f, 0.99f, 0.97f};
            Color cloud = Mix(bright, base, Smoothstep(0.05f, 0.45f, thick));
            cloud =
                Add(cloud, Scale(Color{0.35f, 0.33f, 0.3f}, std::clamp((thick - toward) * 4.0f, 0.0f, 1.0f)));
            cloud = Add(cloud, Scale(Color{1.0f, 0.9f, 0.7f}, 0.35f * std::exp(-angle * angle / 0.05f)));
            // Far clouds melt into the haze.
            float far = Smoothstep(0.02f, 0.25f, up);
            cloud = Mix(Mix(sky, {0.62f, 0.66f, 0.96f}, 0.5f), cloud, far);
            sky = Mix(sky, cloud, density * (0.4f + 0.6f * far));
        }
    }
    return sky;
}

// Direction of the texel at (s, t) on the given face of the mirrored sky box: the top,
// then the sides at x = +100, z = +100, x = -100 and z = -100; t = 0 is the top edge and
// t = 1 the horizon on the sides.
Vec3 FaceDirection(int face, float s, float t) {
    switch (face) {
    case 0:
        return {-100 + 200 * t, 100, -100 + 200 * s};
    case 1:
        return {100, 100 * (1 - t), -100 + 200 * s};
    case 2:
        return {100 - 200 * s, 100 * (1 - t), 100};
    case 3:
        return {-100, 100 * (1 - t), 100 - 200 * s};
    default:
        return {-100 + 200 * s, 100 * (1 - t), -100};
    }
}

} // namespace

Image MakeSkyFace(int face, uint64_t seed) {
    Random random(seed, "sky");
    uint32_t noiseSeed = random.Next();
    const int side = 512;
    Image image(side, side, 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Texel centres, but the outermost texels sit on the edge itself so that both
            // faces of a shared edge show the same colour there.
            float s = float(x) / (side - 1), t = float(y) / (side - 1);
            image.Set(x, y, SkyColor(Normalise(FaceDirection(face, s, t)), noiseSeed));
        }
    return image;
}

} // namespace datagen
