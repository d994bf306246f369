// Modelling: lofts and the solids and rings built on them; see Modelling.h.
#include "tools/datagen/Modelling.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// Twice the area vector of a ring (Newell's method), in double precision.
Vec3 AreaVector(const Ring& ring) {
    double x = 0, y = 0, z = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec3& a = ring[i];
        const Vec3& b = ring[(i + 1) % ring.size()];
        x += (double(a.y) - b.y) * (double(a.z) + b.z);
        y += (double(a.z) - b.z) * (double(a.x) + b.x);
        z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return {float(x), float(y), float(z)};
}

Vec3 Centroid(const Ring& ring) {
    Vec3 c;
    for (const Vec3& p : ring)
        c = c + p;
    return c * (1.0f / float(ring.size()));
}

// Any unit vector at right angles to n.
Vec3 Perpendicular(Vec3 n) {
    Vec3 other = std::fabs(n.x) < 0.6f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return Normalise(Cross(n, other));
}

// A flat cap over a ring; `reverse` runs its triangles against the ring's order (so that
// each edge it shares with the loft's side is used once in each direction).
void AddCap(Mesh& mesh, const Ring& ring, bool reverse) {
    const Vec3 area = AreaVector(ring);
    const float size = Length(area);
    float extent = 0;
    for (const Vec3& p : ring)
        extent = std::max(extent, Length(p - ring[0]));
    if (size <= 1e-6f * extent * extent || size == 0) return; // shrunk to a point or a line
    const Vec3 n = area * (1.0f / size), u = Perpendicular(n), v = Cross(n, u);
    std::vector<Vec2> flat;
    for (const Vec3& p : ring)
        flat.push_back({Dot(p, u), Dot(p, v)});
    const int group = mesh.NewGroup();
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (const Vec3& p : ring)
        mesh.AddVertex(p, {0, 0}, group);
    for (const auto& t : Triangulate(flat)) {
        if (reverse)
            mesh.AddTriangle(base + t[0], base + t[2], base + t[1]);
        else
            mesh.AddTriangle(base + t[0], base + t[1], base + t[2]);
    }
}

float Cross2(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

Mesh Loft(const std::vector<Ring>& rings, const LoftOptions& options) {
    Mesh mesh;
    const int n = int(rings.size());
    if (n < 2) return mesh;
    const int m = int(rings[0].size());

    // Which way the rings turn about the path decides the triangles' order.
    double turn = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3 along = Centroid(rings[std::min(i + 1, n - 1)]) - Centroid(rings[std::max(i - 1, 0)]);
        turn += Dot(AreaVector(rings[i]), along);
    }
    const bool forward = turn >= 0;

    std::set<int> points;
    for (int p : options.creasePoints)
        points.insert(((p % m) + m) % m);
    std::vector<std::pair<int, int>> segments; // columns j0 … j1 (j taken modulo m)
    if (points.empty()) {
        segments.push_back({0, m});
    } else {
        std::vector<int> c(points.begin(), points.end());
        for (size_t k = 0; k < c.size(); ++k)
            segments.push_back({c[k], k + 1 < c.size() ? c[k + 1] : c[0] + m});
    }
    std::vector<int> bounds = {0};
    std::set<int> creaseRings(options.creaseRings.begin(), options.creaseRings.end());
    for (int r : creaseRings)
        if (r > 0 && r < n - 1) bounds.push_back(r);
    bounds.push_back(n - 1);

    for (size_t run = 0; run + 1 < bounds.size(); ++run) {
        const int i0 = bounds[run], i1 = bounds[run + 1];
        for (const auto& segment : segments) {
            const int j0 = segment.first, j1 = segment.second;
            const int group = mesh.NewGroup();
            const int cols = j1 - j0 + 1;
            const uint32_t base = uint32_t(mesh.vertices.size());
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j)
                    mesh.AddVertex(rings[i][j % m], {float(j) / m, float(i) / (n - 1)}, group);
            auto at = [&](int i, int j) { return base + uint32_t((i - i0) * cols + (j - j0)); };
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j) {
                    if (forward)
                        mesh.AddQuad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
                    else
                        mesh.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
                }
        }
    }
    if (options.capStart) AddCap(mesh, rings[0], forward);
    if (options.capEnd) AddCap(mesh, rings[n - 1], !forward);
    mesh.OrientOutward();
    return mesh;
}

Mesh Extrude(const std::vector<Vec2>& outline, float z0, float z1, float creaseDegrees) {
    const int m = int(outline.size());
    Ring bottom, top;
    for (const Vec2& p : outline) {
        bottom.push_back({p.x, p.y, z0});
        top.push_back({p.x, p.y, z1});
    }
    LoftOptions options;
    const float limit = std::cos(creaseDegrees * kPi / 180);
    for (int i = 0; i < m; ++i) {
        Vec2 a = outline[(i + m - 1) % m], b = outline[i], c = outline[(i + 1) % m];
        Vec2 d1 = b - a, d2 = c - b;
        float l1 = std::hypot(d1.x, d1.y), l2 = std::hypot(d2.x, d2.y);
        if (l1 == 0 || l2 == 0) continue;
        if ((d1.x * d2.x + d1.y * d2.y) / (l1 * l2) < limit) options.creasePoints.push_back(i);
    }
    return Loft({bottom, top}, options);
}

Mesh Box(Vec3 lo, Vec3 hi) {
    return Extrude({{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}}, lo.z, hi.z);
}

Mesh Cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides) {
    const Vec3 axis = Normalise(b - a), start = Perpendicular(axis);
    return Loft({Circle(a, axis, start, ra, sides), Circle(b, axis, start, rb, sides)});
}

Mesh Lathe(const std::vector<Vec2>& profile, Vec3 origin, Vec3 axis, int sides,
           const std::vector<int>& creaseAt) {
    const Vec3 a = Normalise(axis), start = Perpendicular(a);
    std::vector<Ring> rings;
    for (const Vec2& p : profile)
        rings.push_back(Circle(origin + a * p.y, a, start, p.x, sides));
    LoftOptions options;
    options.creaseRings = creaseAt;
    return Loft(rings, options);
}

Mesh Tube(const std::vector<Vec3>& path, float radius, int sides) {
    std::vector<Ring> rings;
    const int n = int(path.size());
    Vec3 side;
    for (int i = 0; i < n; ++i) {
        const Vec3 t = Normalise(path[std::min(i + 1, n - 1)] - path[std::max(i - 1, 0)]);
        // Parallel transport: the side direction turns only as much as the path does.
        side = i == 0 ? Perpendicular(t) : Normalise(side - t * Dot(side, t));
        rings.push_back(Circle(path[i], t, side, radius, sides));
    }
    return Loft(rings);
}

Ring Circle(Vec3 centre, Vec3 axis, Vec3 start, float radius, int points) {
    const Vec3 a = Normalise(axis);
    Vec3 e1 = Normalise(start - a * Dot(start, a));
    if (Length(e1) == 0) e1 = Perpendicular(a);
    const Vec3 e2 = Cross(a, e1);
    Ring ring;
    for (int k = 0; k < points; ++k) {
        const float t = 2 * kPi * float(k) / float(points);
        ring.push_back(centre + e1 * (radius * std::cos(t)) + e2 * (radius * std::sin(t)));
    }
    return ring;
}

Vec3 RoundSectionPoint(float y, float zCentre, float halfWidth, float top, float bottom, float exponent,
                       float a) {
    const float c = std::cos(a), s = std::sin(a), e = 2 / exponent;
    const float x = halfWidth * std::copysign(std::pow(std::fabs(c), e), c);
    const float z = (s >= 0 ? top : bottom) * std::copysign(std::pow(std::fabs(s), e), s);
    return {std::fabs(x) < 1e-7f ? 0.0f : x, y, zCentre + z};
}

Ring RoundSection(float y, float zCentre, float halfWidth, float top, float bottom, float exponent,
                  int points) {
    Ring ring;
    for (int k = 0; k < points; ++k)
        ring.push_back(RoundSectionPoint(y, zCentre, halfWidth, top, bottom, exponent,
                                         -kPi / 2 + 2 * kPi * float(k) / float(points)));
    return ring;
}

float ProfileHalfThickness(float x, float thickness) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 5 * thickness *
           (0.2969f * std::sqrt(x) - 0.1260f * x - 0.3516f * x * x + 0.2843f * x * x * x -
            0.1036f * x * x * x * x);
}

Ring WingSection(Vec3 leadingEdge, Vec3 chordDir, Vec3 upDir, float chord, float thickness, float camber,
                 int pointsPerSide, Part part) {
    const int n = pointsPerSide;
    auto x = [&](int k) { return 0.5f * (1 - std::cos(kPi * float(k) / float(n))); };
    auto point = [&](int k, float side) {
        const float fx = x(k);
        const float h = 4 * camber * fx * (1 - fx) + side * ProfileHalfThickness(fx, thickness);
        return leadingEdge + chordDir * (fx * chord) + upDir * (h * chord);
    };
    const float upper = part == Part::Lower ? 0.0f : 1.0f;
    const float lower = part == Part::Upper ? 0.0f : -1.0f;
    Ring ring;
    for (int k = n; k >= 1; --k)
        ring.push_back(point(k, k == n ? 0.0f : upper));
    ring.push_back(point(0, 0.0f));
    for (int k = 1; k < n; ++k)
        ring.push_back(point(k, lower));
    // Upper: the camber line runs back along the second half; Lower: along the first.
    if (part == Part::Upper)
        for (int k = 1; k < n; ++k)
            ring[size_t(n + k)] = point(k, 0.0f);
    return ring;
}

std::vector<int> WingSectionCreases(int pointsPerSide, Part part) {
    if (part == Part::Whole) return {0};
    return {0, pointsPerSide};
}

std::vector<std::array<int, 3>> Triangulate(const std::vector<Vec2>& polygon) {
    std::vector<std::array<int, 3>> out;
    std::vector<int> left;
    for (int i = 0; i < int(polygon.size()); ++i) {
        const Vec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        if (p.x != q.x || p.y != q.y) left.push_back(i); // drop repeated points
    }
    double area = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        const Vec2 a = polygon[left[i]], b = polygon[left[(i + 1) % left.size()]];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    const float sign = area >= 0 ? 1.0f : -1.0f;
    while (left.size() > 3) {
        const int count = int(left.size());
        int ear = -1;
        float best = -1;
        for (int i = 0; i < count; ++i) {
            const Vec2 a = polygon[left[(i + count - 1) % count]], b = polygon[left[i]],
                       c = polygon[left[(i + 1) % count]];
            const float turn = sign * Cross2(a, b, c);
            if (turn <= 0) continue;
            bool inside = false;
            for (int k = 0; k < count && !inside; ++k) {
                if (k == i || k == (i + 1) % count || k == (i + count - 1) % count) continue;
                const Vec2 p = polygon[left[k]];
                inside =
                    sign * Cross2(a, b, p) >= 0 && sign * Cross2(b, c, p) >= 0 && sign * Cross2(c, a, p) >= 0;
            }
            if (inside) continue;
            // Of the ears, the fattest: fewer slivers.
            const float ab = std::hypot(b.x - a.x, b.y - a.y), bc = std::hypot(c.x - b.x, c.y - b.y),
                        ca = std::hypot(a.x - c.x, a.y - c.y);
            const float quality = turn / (ab * ab + bc * bc + ca * ca);
            if (quality > best) best = quality, ear = i;
        }
        if (ear < 0) {
            // Only straight or reflex corners left (a degenerate outline): drop a straight one.
            int straight = 0;
            float flattest = 1e30f;
            for (int i = 0; i < count; ++i) {
                const float t = std::fabs(Cross2(polygon[left[(i + count - 1) % count]], polygon[left[i]],
                                                 polygon[left[(i + 1) % count]]));
                if (t < flattest) flattest = t, straight = i;
            }
            left.erase(left.begin() + straight);
            continue;
        }
        out.push_back({left[(ear + count - 1) % count], left[ear], left[(ear + 1) % count]});
        left.erase(left.begin() + ear);
    }
    if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
    return out;
}

void MapPlanar(Mesh& mesh, Vec3 origin, Vec3 uAxis, Vec3 vAxis) {
    const float uu = Dot(uAxis, uAxis), vv = Dot(vAxis, vAxis);
    for (Mesh::Vertex& v : mesh.vertices)
        v.uv = {Dot(v.position - origin, uAxis) / uu, Dot(v.position - origin, vAxis) / vv};
}

Mesh Decal(const std::vector<Vec2>& outline, Vec2 centre, int rings,
           const std::function<Vec3(Vec2, float)>& surface, float lo, float hi) {
    Mesh mesh;
    const int k = int(outline.size());
    auto at = [&](int r, int i) { return centre + (outline[i % k] - centre) * (float(r) / float(rings)); };
    for (float lift : {hi, lo}) {
        const int group = mesh.NewGroup();
        const uint32_t middle = mesh.AddVertex(surface(centre, lift), {0, 0}, group);
        const uint32_t base = uint32_t(mesh.vertices.size());
        for (int r = 1; r <= rings; ++r)
            for (int i = 0; i < k; ++i)
                mesh.AddVertex(surface(at(r, i), lift), {0, 0}, group);
        auto index = [&](int r, int i) { return base + uint32_t((r - 1) * k + (i % k)); };
        const bool topSide = lift == hi;
        for (int i = 0; i < k; ++i) {
            if (topSide)
                mesh.AddTriangle(middle, index(1, i), index(1, i + 1));
            else
                mesh.AddTriangle(middle, index(1, i + 1), index(1, i));
            for (int r = 1; r < rings; ++r) {
                if (topSide)
                    mesh.AddQuad(index(r, i), index(r + 1, i), index(r + 1, i + 1), index(r, i + 1));
                else
                    mesh.AddQuad(index(r, i), index(r, i + 1), index(r + 1, i + 1), index(r + 1, i));
            }
        }
    }
    const int wall = mesh.NewGroup();
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (int i = 0; i < k; ++i) {
        mesh.AddVertex(surface(outline[i], lo), {0, 0}, wall);
        mesh.AddVertex(surface(outline[i], hi), {0, 0}, wall);
    }
    for (int i = 0; i < k; ++i) {
        const uint32_t a = base + 2 * uint32_t(i), b = base + 2 * uint32_t((i + 1) % k);
        mesh.AddQuad(a, b, b + 1, a + 1);
    }
    mesh.OrientOutward();
    return mesh;
}

std::vector<Vec2> DiscOutline(Vec2 centre, float radius, int points) {
    std::vector<Vec2> out;
    for (int i = 0; i < points; ++i) {
        const float a = 2 * kPi * float(i) / float(points);
        out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return out;
}

std::vector<Vec2> StarOutline(Vec2 centre, float radius, float up) {
    std::vector<Vec2> corners;
    const float inner = radius * 0.381966f; // the pentagram's own proportion
    for (int i = 0; i < 10; ++i) {
        const float a = up + kPi * float(i) / 5, r = i % 2 ? inner : radius;
        corners.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    // Points along the edges too, so that the marking follows a curved surface.
    std::vector<Vec2> out;
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 4; ++k)
            out.push_back(corners[i] + (corners[(i + 1) % 10] - corners[i]) * (float(k) / 4));
    return out;
}

} // namespace datagen
