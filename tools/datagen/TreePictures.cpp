// TreePictures: three atlases of four tree sprites each (conifers, broad-leaved trees,
// palms), drawn at twice the size and reduced for smooth edges. Each trunk stands on the
// bottom centre of its tile; the background is fully transparent and its colour is spread
// from the tree, so filtering shows no dark fringe. Needs Draw, Noise, Random.
#include "tools/datagen/Draw.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace datagen {

namespace {

constexpr int kTile = 256; // drawing size of one tile; the atlas tile is half of it
constexpr float kPi = 3.14159265f;

// Trunk: a tapered, slightly bent quad strip from the foot (bottom centre) to `top`.
void DrawTrunk(Image& tile, float footWidth, float topWidth, Point top, float bend, Color bark,
               uint32_t seed) {
    Contour left, right;
    const int steps = 16;
    Point foot = {kTile / 2.0f, float(kTile)};
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        float x = foot.x + (top.x - foot.x) * t + bend * std::sin(kPi * t);
        float y = foot.y + (top.y - foot.y) * t;
        float w = (footWidth + (topWidth - footWidth) * std::pow(t, 0.6f)) / 2;
        left.push_back({x - w, y});
        right.push_back({x + w, y});
    }
    // Extend below the tile so the foot is solid to the last row.
    left.insert(left.begin(), {left.front().x, left.front().y + 4});
    right.insert(right.begin(), {right.front().x, right.front().y + 4});
    Contour shape = left;
    shape.insert(shape.end(), right.rbegin(), right.rend());
    float cx = foot.x;
    FillMask(tile, PolygonMask(kTile, kTile, {shape}), [&](int x, int y) {
        float side = std::clamp((x - cx) / (footWidth * 0.7f), -1.0f, 1.0f);
        float grain = Noise2(x * 0.5f, y * 0.08f, kNoPeriod, kNoPeriod, seed);
        return Scale(bark, 1.05f - 0.35f * side + 0.12f * grain);
    });
}

void Conifer(Image& tile, Random& random, uint32_t seed) {
    float height = random.Range(0.88f, 0.97f) * kTile;
    float width = random.Range(0.55f, 0.72f) * kTile;
    float top = kTile - height;
    float base = kTile - random.Range(0.1f, 0.14f) * kTile;
    DrawTrunk(tile, 16, 8, {kTile / 2.0f, base - 40}, 0, Rgb(92, 62, 40), seed);
    int tiers = 6 + random.Below(3);
    Color dark = Rgb(22, 58, 34), lit = Rgb(70, 122, 66);
    // Lowest tier first, so each tier's ragged edge hangs over the one below it.
    for (int i = tiers - 1; i >= 0; --i) {
        float f0 = float(i) / tiers, f1 = float(i + 1) / tiers;
        float y0 = top + (base - top) * f0 * 0.85f - (i ? 10 : 0);
        float y1 = top + (base - top) * (0.18f + 0.82f * f1);
        float w = width / 2 * (0.3f + 0.7f * f1) * random.Range(0.9f, 1.05f);
        Contour tier = {{kTile / 2.0f, y0}};
        int teeth = 7 + i;
        for (int k = 0; k <= teeth; ++k) {
            float u = float(k) / teeth * 2 - 1; // -1 left .. 1 right
            float droop = (1 - u * u) * 6;
            float y = y1 - droop + ((k % 2) ? -7.0f : 3.0f) + random.Range(-3, 3);
            tier.push_back({kTile / 2.0f + u * w + random.Range(-3, 3), y});
        }
        // Walk the bottom edge right to left so the outline is one loop.
        std::reverse(tier.begin() + 1, tier.end());
        float cx = kTile / 2.0f;
        FillMask(tile, PolygonMask(kTile, kTile, {tier}), [&](int x, int y) {
            float side = (x - cx) / std::max(1.0f, w);  // light from the left
            float under = Smoothstep(y0, y1, float(y)); // shade under the tier above
            float needles = Fbm2(x * 0.18f, y * 0.18f, kNoPeriod, 3, seed + 3 + i);
            float light = 0.7f - 0.35f * side + 0.25f * needles - 0.45f * (1 - under);
            return Mix(dark, lit, std::clamp(light, 0.0f, 1.0f));
        });
    }
}

void Broadleaf(Image& tile, Random& random, uint32_t seed) {
    float crownY = random.Range(0.34f, 0.42f) * kTile;
    float rx = random.Range(0.36f, 0.46f) * kTile, ry = random.Range(0.27f, 0.33f) * kTile;
    ry = std::min(ry, crownY - 14); // keep the crown inside the tile
    float cx = kTile / 2.0f + random.Range(-6, 6);
    DrawTrunk(tile, 22, 10, {cx, crownY + 10}, random.Range(-8, 8), Rgb(84, 66, 52), seed);
    // Two branches into the crown.
    for (int b = 0; b < 2; ++b) {
        float dir = b ? 1.0f : -1.0f;
        Point from = {kTile / 2.0f + dir * 2, crownY + ry * 0.9f};
        Point to = {cx + dir * rx * 0.55f, crownY + random.Range(-5, 15)};
        FillPolygon(tile, {ThickLine(from, to, 9, 4)}, Rgb(76, 60, 48));
    }
    Color deep = Rgb(26, 60, 22), mid = Rgb(62, 112, 38), bright = Rgb(128, 170, 70);
    if (random.Unit() < 0.5f) deep = Rgb(34, 58, 20), mid = Rgb(84, 118, 36), bright = Rgb(150, 178, 72);
    // Clusters of leaves, back ones first and darker.
    int clusters = 26;
    struct Cluster {
        float x, y, r;
    };
    std::vector<Cluster> list;
    for (int i = 0; i < clusters; ++i) {
        float a = random.Range(0, 2 * kPi), d = std::sqrt(random.Unit());
        float r = random.Range(0.22f, 0.36f) * ry;
        list.push_back({cx + std::cos(a) * d * (rx - r), crownY + std::sin(a) * d * (ry - r * 0.6f), r});
    }
    std::sort(list.begin(), list.end(), [](const Cluster& p, const Cluster& q) { return p.y < q.y; });
    for (size_t i = 0; i < list.size(); ++i) {
        const Cluster& c = list[i];
        Contour blob;
        for (int k = 0; k < 40; ++k) {
            float a = 2 * kPi * k / 40;
            float r = c.r * (1 +
                             0.18f * Noise2(std::cos(a) * 2 + i * 7.0f, std::sin(a) * 2, kNoPeriod, kNoPeriod,
                                            seed + 50) +
                             0.1f * std::sin(a * 9 + i));
            blob.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
        }
        float depth = 0.75f + 0.25f * float(i) / list.size();
        FillMask(tile, PolygonMask(kTile, kTile, {blob}), [&](int x, int y) {
            float dx = (x - c.x) / c.r, dy = (y - c.y) / c.r;
            float sphere =
                std::clamp(0.55f - 0.45f * dx - 0.5f * dy, 0.0f, 1.0f); // light from the upper left
            float leaves = Fbm2(x * 0.22f, y * 0.22f, kNoPeriod, 3, seed + 7);
            float crown = std::clamp(1.1f - 0.6f * (y - crownY + ry) / (2 * ry), 0.4f, 1.1f);
            float l = std::clamp((sphere + 0.3f * leaves) * crown * depth, 0.0f, 1.2f);
            return l < 0.5f ? Mix(deep, mid, l * 2) : Mix(mid, bright, std::min(1.0f, (l - 0.5f) * 1.6f));
        });
    }
}

void Palm(Image& tile, Random& random, uint32_t seed) {
    float lean = random.Range(-38, 38);
    Point crown = {kTile / 2.0f + lean, random.Range(0.22f, 0.3f) * kTile};
    // Trunk: a leaning curve with growth rings.
    Contour left, right;
    const int steps = 24;
    std::vector<Point> spine;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        float x = kTile / 2.0f + lean * (t * t * 0.8f + t * 0.2f);
        float y = kTile + 4 - (kTile + 4 - crown.y) * t;
        spine.push_back({x, y});
        float w = (15 - 6 * t) / 2;
        left.push_back({x - w, y});
        right.push_back({x + w, y});
    }
    Contour trunk = left;
    trunk.insert(trunk.end(), right.rbegin(), right.rend());
    FillMask(tile, PolygonMask(kTile, kTile, {trunk}), [&](int x, int y) {
        float t = (kTile - y) / float(kTile - crown.y);
        float cxp = kTile / 2.0f + lean * (t * t * 0.8f + t * 0.2f);
        float side = std::clamp((x - cxp) / 7.0f, -1.0f, 1.0f);
        float rings = 0.5f + 0.5f * std::sin(y * 0.9f);
        return Scale(Rgb(128, 104, 76), 1.0f - 0.3f * side - 0.18f * rings);
    });
    // Fronds: arching spines with leaflets angled towards the tip.
    int fronds = 9 + random.Below(3);
    for (int f = 0; f < fronds; ++f) {
        // Spread over a little more than the upper half circle: 0 is right, pi is left.
        float a = kPi * (-0.22f + 1.44f * (f + random.Range(-0.3f, 0.3f)) / (fronds - 1));
        float up = std::sin(a);
        float length = random.Range(92, 112) * (0.75f + 0.25f * std::fabs(std::cos(a)));
        float droop = random.Range(50, 75) * (1.1f - 0.4f * std::max(0.0f, up));
        bool back = f % 2 == 0;
        Color dark = back ? Rgb(30, 70, 22) : Rgb(44, 94, 28),
              light = back ? Rgb(70, 118, 38) : Rgb(104, 156, 52);
        std::vector<Contour> leaflets;
        Point prev = crown;
        const int segments = 18;
        for (int i = 1; i <= segments; ++i) {
            float t = float(i) / segments;
            Point p = {crown.x + std::cos(a) * length * t, crown.y - up * length * t * 0.9f + droop * t * t};
            float dx = p.x - prev.x, dy = p.y - prev.y, dl = std::sqrt(dx * dx + dy * dy);
            leaflets.push_back(ThickLine(prev, p, 5.0f * (1 - t) + 2.0f));
            float span = 24 * std::sin(kPi * std::min(1.0f, t * 1.1f + 0.05f)) + 3;
            for (int side = -1; side <= 1; side += 2) {
                float nx = -dy / dl * side, ny = dx / dl * side;
                // Leaflets point outwards and a little towards the tip, hanging slightly.
                Point tip = {p.x + nx * span * 0.85f + dx / dl * span * 0.35f,
                             p.y + ny * span * 0.85f + dy / dl * span * 0.35f + span * 0.3f};
                leaflets.push_back(ThickLine(p, tip, 5.0f, 1.5f));
            }
            prev = p;
        }
        FillMask(tile, PolygonMask(kTile, kTile, leaflets), [&](int x, int y) {
            float g = Noise2(x * 0.3f, y * 0.3f, kNoPeriod, kNoPeriod, seed + f);
            float l = std::clamp(0.6f + 0.3f * g - 0.003f * (y - crown.y), 0.0f, 1.0f);
            return Mix(dark, light, l);
        });
    }
    // Coconuts in front of the frond bases.
    for (int k = 0; k < 3; ++k)
        FillPolygon(
            tile, {Ellipse(crown.x + random.Range(-6, 6), crown.y + 7 + random.Range(-2, 3), 4.5f, 4.5f, 16)},
            Rgb(96, 74, 30));
}

// Spreads colour from covered pixels into transparent ones (alpha stays 0), so that
// texture filtering blends towards the tree's own colours instead of black.
void BleedColour(Image& atlas) {
    const int w = atlas.width, h = atlas.height;
    std::vector<char> known(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            known[y * w + x] = atlas.At(x, y)[3] > 0.02f;
    for (int pass = 0; pass < 64; ++pass) {
        std::vector<char> next = known;
        bool changed = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[y * w + x]) continue;
                float sum[3] = {0, 0, 0};
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int px = x + dx, py = y + dy;
                        if (px < 0 || py < 0 || px >= w || py >= h || !known[py * w + px]) continue;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += atlas.At(px, py)[c];
                        ++n;
                    }
                if (!n) continue;
                for (int c = 0; c < 3; ++c)
                    atlas.At(x, y)[c] = sum[c] / n;
                next[y * w + x] = 1;
                changed = true;
            }
        known.swap(next);
        if (!changed) break;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = atlas.At(x, y);
            if (p[3] < 0.5f / 255) p[3] = 0;
        }
}

} // namespace

Image MakeTrees(int kind, uint64_t seed) {
    Random random(seed, "trees" + std::to_string(kind + 1));
    Image atlas(2 * kTile / 2, 2 * kTile / 2, 4, 0.0f);
    for (int i = 0; i < 4; ++i) {
        Image tile(kTile, kTile, 4, 0.0f);
        uint32_t s = random.Next();
        if (kind == 0)
            Conifer(tile, random, s);
        else if (kind == 1)
            Broadleaf(tile, random, s);
        else
            Palm(tile, random, s);
        Image small = Resize(tile, kTile / 2, kTile / 2);
        int ox = (i % 2) * kTile / 2, oy = (i / 2) * kTile / 2;
        for (int y = 0; y < kTile / 2; ++y)
            for (int x = 0; x < kTile / 2; ++x)
                for (int c = 0; c < 4; ++c)
                    atlas.At(ox + x, oy + y)[c] = small.At(x, y)[c];
    }
    BleedColour(atlas);
    return atlas;
}

} // namespace datagen
