// Mesh: building, transforming and orienting meshes, and keeping creases; see Mesh.h.
#include "tools/datagen/Mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace datagen {

namespace {

// A position's exact bits (−0 as +0), the way the program groups vertices.
struct Key {
    uint32_t bits[3];
    bool operator==(const Key& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : k.bits)
            h = (h ^ b) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }
};

Key KeyOf(Vec3 p) {
    Key k;
    const float v[3] = {p.x == 0 ? 0.0f : p.x, p.y == 0 ? 0.0f : p.y, p.z == 0 ? 0.0f : p.z};
    std::memcpy(k.bits, v, sizeof v);
    return k;
}

bool Same(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

uint32_t Mesh::AddVertex(Vec3 position, Vec2 uv, int group) {
    if (group >= groupCount) groupCount = group + 1;
    vertices.push_back({position, uv, group});
    return uint32_t(vertices.size() - 1);
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 &pa = vertices[a].position, &pb = vertices[b].position, &pc = vertices[c].position;
    if (Same(pa, pb) || Same(pb, pc) || Same(pa, pc)) return;
    triangles.push_back({a, b, c});
}

void Mesh::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void Mesh::Append(const Mesh& other) {
    const uint32_t base = uint32_t(vertices.size());
    const int groupBase = groupCount;
    for (const Vertex& v : other.vertices)
        vertices.push_back({v.position, v.uv, v.group + groupBase});
    for (const auto& t : other.triangles)
        triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    groupCount += other.groupCount;
}

void Mesh::Transform(const std::function<Vec3(Vec3)>& f) {
    for (Vertex& v : vertices)
        v.position = f(v.position);
}

void Mesh::Translate(Vec3 offset) {
    for (Vertex& v : vertices)
        v.position = v.position + offset;
}

void Mesh::Rotate(Vec3 axis, float angle) {
    const Vec3 k = Normalise(axis);
    const float c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' rotation.
    Transform([&](Vec3 p) { return p * c + Cross(k, p) * s + k * (Dot(k, p) * (1 - c)); });
}

void Mesh::Flip() {
    for (auto& t : triangles)
        std::swap(t[1], t[2]);
}

double Mesh::SignedVolume() const {
    double sum = 0;
    for (const auto& t : triangles) {
        const Vec3 &a = vertices[t[0]].position, &b = vertices[t[1]].position, &c = vertices[t[2]].position;
        const double cx = double(b.y) * c.z - double(b.z) * c.y;
        const double cy = double(b.z) * c.x - double(b.x) * c.z;
        const double cz = double(b.x) * c.y - double(b.y) * c.x;
        sum += a.x * cx + a.y * cy + a.z * cz;
    }
    return sum / 6.0;
}

void Mesh::OrientOutward() {
    if (SignedVolume() < 0) Flip();
}

Vec3 Mesh::Min() const {
    Vec3 m{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           std::numeric_limits<float>::max()};
    for (const Vertex& v : vertices)
        m = {std::min(m.x, v.position.x), std::min(m.y, v.position.y), std::min(m.z, v.position.z)};
    return m;
}

Vec3 Mesh::Max() const {
    Vec3 m{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
           -std::numeric_limits<float>::max()};
    for (const Vertex& v : vertices)
        m = {std::max(m.x, v.position.x), std::max(m.y, v.position.y), std::max(m.z, v.position.z)};
    return m;
}

void Mesh::SeparateCreases(float hair) {
    // Face normals gathered per vertex, then per (position, group).
    std::vector<Vec3> own(vertices.size());
    for (const auto& t : triangles) {
        const Vec3 &a = vertices[t[0]].position, &b = vertices[t[1]].position, &c = vertices[t[2]].position;
        const Vec3 n = Cross(b - a, c - a);
        for (uint32_t k : t)
            own[k] = own[k] + n;
    }
    for (int round = 0; round < 8; ++round) {
        std::unordered_map<Key, std::vector<uint32_t>, KeyHash> at;
        std::vector<Key> keys(vertices.size());
        for (uint32_t i = 0; i < vertices.size(); ++i)
            at[keys[i] = KeyOf(vertices[i].position)].push_back(i);
        bool moved = false;
        for (uint32_t i = 0; i < vertices.size(); ++i) {
            const std::vector<uint32_t>& shared = at[keys[i]];
            if (shared.front() != i) continue; // each position once
            std::map<int, Vec3> normalOf;
            for (uint32_t k : shared)
                normalOf[vertices[k].group] = normalOf[vertices[k].group] + own[k];
            if (normalOf.size() < 2) continue;
            const int first = normalOf.begin()->first;
            std::map<int, Vec3> offset;
            int rank = 0;
            for (const auto& [group, normal] : normalOf) {
                if (group == first) continue;
                Vec3 n = Normalise(normal);
                // A group without area here (only slivers) still needs a place of its own.
                if (Length(n) == 0) n = Normalise(Vec3{1.0f, 0.37f, 0.11f});
                offset[group] = n * (-hair * float(1 << round) * (1.0f + 0.25f * float(rank++)));
            }
            for (uint32_t k : shared) {
                auto it = offset.find(vertices[k].group);
                if (it != offset.end()) vertices[k].position = vertices[k].position + it->second;
            }
            moved = true;
        }
        if (!moved) return;
    }
    throw std::runtime_error("mesh creases could not be separated");
}

Mesh WithMirror(const Mesh& half, bool smoothAcross) {
    Mesh whole = half;
    const int base = smoothAcross ? 0 : half.GroupCount();
    const uint32_t offset = uint32_t(half.vertices.size());
    for (const Mesh::Vertex& v : half.vertices)
        whole.AddVertex({-v.position.x, v.position.y, v.position.z}, v.uv, v.group + base);
    for (const auto& t : half.triangles)
        whole.triangles.push_back({t[0] + offset, t[2] + offset, t[1] + offset});
    return whole;
}

} // namespace datagen
