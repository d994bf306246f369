// Preview: ray casting of the generated world for review; see Preview.h.
#include "tools/datagen/Preview.h"

#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"
#include "tools/datagen/Vec3.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace datagen {

namespace {

struct Island {
    float x, z, height, treeLine;
    Image heights, colours, trees;
};

struct World {
    Image sky[5], water, detail;
    std::vector<Island> islands;
};

Color SkyLookup(const World& w, Vec3 d) {
    // The scenes turn the box by 180 degrees about y; below the horizon it is mirrored.
    float x = -d.x, y = std::fabs(d.y), z = -d.z;
    float ax = std::fabs(x), az = std::fabs(z);
    int face;
    float s, t;
    if (y >= ax && y >= az)
        face = 0, t = (x / y + 1) / 2, s = (z / y + 1) / 2;
    else if (ax >= az && x > 0)
        face = 1, s = (z / ax + 1) / 2, t = 1 - y / ax;
    else if (ax >= az)
        face = 3, s = (1 - z / ax) / 2, t = 1 - y / ax;
    else if (z > 0)
        face = 2, s = (1 - x / az) / 2, t = 1 - y / az;
    else
        face = 4, s = (1 + x / az) / 2, t = 1 - y / az;
    const Image& img = w.sky[face];
    return img.Sample(s * img.width, t * img.height, false);
}

// Ground height in world units at (x, z) and the island it belongs to, or -10 over the sea.
float GroundHeight(const World& w, float x, float z, const Island** which) {
    for (const Island& is : w.islands) {
        float u = (x - is.x + 128) / 256 * 255, v = (z - is.z + 128) / 256 * 255;
        if (u < 0 || v < 0 || u > 255 || v > 255) continue;
        *which = &is;
        return is.heights.Sample(u + 0.5f, v + 0.5f, false).r * is.height - 4;
    }
    return -10;
}

Color Fog(Color c, float distance) {
    float f = std::clamp(distance / 1000.0f, 0.0f, 1.0f);
    return Mix(c, {0.4f, 0.4f, 1.0f}, f);
}

Color Trace(const World& w, Vec3 eye, Vec3 d, float* depth) {
    const Island* island = nullptr;
    float t = 0.5f, prevT = t;
    while (t < 1500) {
        Vec3 p = eye + d * t;
        if (p.y < 0 && d.y < 0) break;
        float g = GroundHeight(w, p.x, p.z, &island);
        if (g > 0 && p.y < g) {
            // Refine the hit between the last two steps.
            float lo = prevT, hi = t;
            for (int i = 0; i < 8; ++i) {
                float mid = (lo + hi) / 2;
                Vec3 q = eye + d * mid;
                (q.y < GroundHeight(w, q.x, q.z, &island) ? hi : lo) = mid;
            }
            Vec3 q = eye + d * hi;
            float u = (q.x - island->x + 128) / 256, v = (q.z - island->z + 128) / 256;
            Color c = island->colours.Sample(u * 512, v * 512, false);
            float detail = w.detail.Sample(u * 8 * 256, v * 8 * 256, true).r - 0.5f;
            c = Add(c, {detail, detail, detail});
            *depth = hi;
            return Fog(c, hi);
        }
        prevT = t;
        t += std::max(0.2f, t * 0.004f);
    }
    if (d.y < 0) {
        float ts = -eye.y / d.y;
        Vec3 p = eye + d * ts;
        float k = 256.0f / 15.0f; // 200 repeats over 3000 units
        Color tex = w.water.Sample(p.x * k, p.z * k, true);
        Color lit = {tex.r * 0.35f, tex.g * (0.35f + 0.2f), tex.b * (0.35f + 0.37f)};
        Color mirror = SkyLookup(w, {d.x, -d.y, d.z});
        *depth = ts;
        return Fog({lit.r + lit.r * mirror.r, lit.g + lit.g * mirror.g, lit.b + lit.b * mirror.b}, ts);
    }
    *depth = 1e9f;
    return SkyLookup(w, d);
}

} // namespace

Image RenderPreview(int view, uint64_t seed, int width, int height) {
    World w;
    for (int f = 0; f < 5; ++f)
        w.sky[f] = MakeSkyFace(f, seed);
    w.water = MakeWaterFrame(0, seed);
    w.detail = MakeDetail(seed);
    const float places[3][4] = {{500, 0, 32, 26}, {1000, 500, 32, 24}, {1000, -500, 12, 4}};
    for (int i = 0; i < 3; ++i)
        w.islands.push_back({places[i][0], places[i][1], places[i][2], places[i][3],
                             MakeIslandHeights(i, seed), MakeIslandColours(i, seed), MakeTrees(i, seed)});
    static const Vec3 eyes[3][2] = {{{380, 22, -70}, {500, 8, 0}},
                                    {{300, 12, 200}, {300, 150, -300}},
                                    {{905, 14, -560}, {1000, 4, -500}}};
    Vec3 eye = eyes[view][0], forward = Normalise(eyes[view][1] - eye);
    Vec3 right = Normalise(Cross(forward, {0, 1, 0})), up = Cross(right, forward);
    float focal = height / 2 / std::tan(0.3927f); // 45 degrees vertically
    Image image(width, height, 3);
    std::vector<float> zbuf(size_t(width) * height);
    // Rows shared out between two workers; every pixel is independent.
    auto rows = [&](int first) {
        for (int y = first; y < height; y += 2)
            for (int x = 0; x < width; ++x) {
                Vec3 d = Normalise(forward * focal + right * (x + 0.5f - width / 2.0f) +
                                   up * (height / 2.0f - y - 0.5f));
                image.Set(x, y, Trace(w, eye, d, &zbuf[size_t(y) * width + x]));
            }
    };
    std::thread helper(rows, 1);
    rows(0);
    helper.join();
    // Trees: 128 per island where the ground is above its tree line, as camera-facing
    // sprites 6 units square standing 2.5 above the ground, far ones first.
    struct Sprite {
        Vec3 p;
        const Island* island;
        int tile;
        bool mirrored;
        float depth;
    };
    std::vector<Sprite> sprites;
    Random random(seed, "preview trees");
    for (const Island& is : w.islands)
        for (int i = 1; i <= 128;) {
            float lx = float(random.Below(256)) - 128, lz = float(random.Below(256)) - 128;
            const Island* which = nullptr;
            float g = GroundHeight(w, is.x + lx, is.z + lz, &which);
            if (g <= is.treeLine) continue;
            Vec3 p = {is.x + lx, g + 2.5f, is.z + lz};
            sprites.push_back({p, &is, i % 4, i < 64, Dot(p - eye, forward)});
            ++i;
        }
    std::sort(sprites.begin(), sprites.end(),
              [](const Sprite& a, const Sprite& b) { return a.depth > b.depth; });
    for (const Sprite& s : sprites) {
        if (s.depth < 1) continue;
        Vec3 rel = s.p - eye;
        float sx = width / 2.0f + Dot(rel, right) * focal / s.depth;
        float sy = height / 2.0f - Dot(rel, up) * focal / s.depth;
        float half = 3 * focal / s.depth;
        for (int y = int(sy - half); y < int(sy + half); ++y)
            for (int x = int(sx - half); x < int(sx + half); ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height || zbuf[size_t(y) * width + x] < s.depth)
                    continue;
                float u = (x + 0.5f - (sx - half)) / (2 * half), v = (y + 0.5f - (sy - half)) / (2 * half);
                if (s.mirrored) u = 1 - u;
                const Image& t = s.island->trees;
                Color c = t.Sample(((s.tile % 2) + u) * 128, ((s.tile / 2) + v) * 128, false);
                image.Blend(x, y, Fog(c, s.depth), c.a);
            }
    }
    return image;
}

} // namespace datagen
