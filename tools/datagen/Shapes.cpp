// Shapes: polygon outlines used by the title pictures and the icon; see Shapes.h.
#include "tools/datagen/Shapes.h"

#include <cmath>

namespace datagen {

Contour RoundedRect(float x0, float y0, float x1, float y1, float r) {
    Contour c;
    const float cx[4] = {x1 - r, x0 + r, x0 + r, x1 - r};
    const float cy[4] = {y1 - r, y1 - r, y0 + r, y0 + r};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= 8; ++i) {
            float a = 1.5707963f * (corner + i / 8.0f);
            c.push_back({cx[corner] + r * std::cos(a), cy[corner] + r * std::sin(a)});
        }
    return c;
}

Contour FighterTopView(float cx, float cy, float scale, float angle) {
    // Right half from the nose to the tail; the left half mirrors it.
    static const Point half[] = {{0.0f, -0.95f},  {0.09f, -0.88f}, {0.13f, -0.62f}, {0.13f, -0.26f},
                                 {0.93f, -0.08f}, {0.97f, 0.0f},   {0.93f, 0.1f},   {0.13f, 0.16f},
                                 {0.07f, 0.62f},  {0.36f, 0.7f},   {0.38f, 0.78f},  {0.36f, 0.84f},
                                 {0.05f, 0.86f},  {0.0f, 0.92f}};
    Contour shape;
    for (const Point& p : half)
        shape.push_back(p);
    for (int i = int(std::size(half)) - 2; i >= 1; --i)
        shape.push_back({-half[i].x, half[i].y});
    float c = std::cos(angle), s = std::sin(angle);
    for (Point& p : shape)
        p = {cx + scale * (p.x * c - p.y * s), cy + scale * (p.x * s + p.y * c)};
    return shape;
}

std::vector<Contour> CarrierSideView(float x, float baseY, float length) {
    float u = length / 100.0f; // the hull is 100 units long
    auto at = [&](float px, float py) { return Point{x + px * u, baseY - py * u}; };
    std::vector<Contour> parts;
    // Hull: flared bow at the right, squarer stern; flight deck overhangs both ends.
    parts.push_back({at(2, 0), at(90, 0), at(99, 5.5f), at(101, 6.5f), at(101, 7.5f), at(-1, 7.5f),
                     at(-1, 6.5f), at(1, 5.5f)});
    // Island superstructure with bridge, funnel and mast.
    parts.push_back(
        {at(62, 7), at(74, 7), at(74, 11), at(72, 11), at(72, 13), at(64, 13), at(64, 11), at(62, 11)});
    parts.push_back({at(66, 12.5f), at(71, 12.5f), at(71.5f, 17), at(66.5f, 17)});
    parts.push_back({at(68.8f, 13), at(69.4f, 13), at(69.4f, 22), at(68.8f, 22)});
    parts.push_back({at(66.5f, 19.5f), at(71.5f, 19.5f), at(71.5f, 20), at(66.5f, 20)});
    // A few aircraft parked aft on the deck.
    for (int i = 0; i < 4; ++i) {
        float px = 8 + i * 7.0f;
        parts.push_back({at(px, 7.4f), at(px + 4.5f, 7.4f), at(px + 4.5f, 8.2f), at(px + 3.6f, 8.3f),
                         at(px + 3.3f, 9.4f), at(px + 2.8f, 9.4f), at(px + 2.6f, 8.4f), at(px, 8.2f)});
    }
    return parts;
}

} // namespace datagen
