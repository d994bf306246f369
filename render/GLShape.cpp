// GLShape.cpp — shape construction: copying the arrays, smoothing normals over shared
// positions, compiling the display list. Needs OpenGL and the extension table.
#include "render/GLShape.h"

#include "render/GLExtensions.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Only triangles whose three corners exist are kept.
std::vector<uint16_t> ValidTriangles(int vertexCount, int triangleCount, const uint16_t* indices) {
    std::vector<uint16_t> kept;
    if (!indices || triangleCount <= 0) return kept;
    kept.reserve(3 * static_cast<size_t>(triangleCount));
    for (int t = 0; t < triangleCount; ++t) {
        const uint16_t* corner = indices + 3 * t;
        if (corner[0] < vertexCount && corner[1] < vertexCount && corner[2] < vertexCount)
            kept.insert(kept.end(), corner, corner + 3);
    }
    return kept;
}

// A position as a hash key: the bit patterns of its coordinates, with −0 taken as +0
// so that the grouping agrees with comparing the floats for equality.
struct PositionKey {
    uint32_t bits[3];
    bool operator==(const PositionKey& other) const {
        return std::memcmp(bits, other.bits, sizeof bits) == 0;
    }
};

struct PositionHash {
    size_t operator()(const PositionKey& key) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : key.bits)
            h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

PositionKey KeyOf(const float* p) {
    PositionKey key;
    for (int i = 0; i < 3; ++i) {
        const float value = p[i] == 0.0f ? 0.0f : p[i];
        std::memcpy(&key.bits[i], &value, sizeof value);
    }
    return key;
}

} // namespace

void GLShape::SmoothNormals(int vertexCount, const float* positions, int triangleCount,
                            const uint16_t* indices, float* normals) {
    if (vertexCount <= 0) return;
    const size_t n = static_cast<size_t>(vertexCount);
    // The face normals touching each vertex, then summed per group of equal positions.
    std::vector<float> own(3 * n, 0.0f);
    for (int t = 0; t < triangleCount; ++t) {
        const uint16_t* c = indices + 3 * t;
        const float* a = positions + 3 * c[0];
        const float* b = positions + 3 * c[1];
        const float* d = positions + 3 * c[2];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        const float face[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
        // A corner named twice belongs to a degenerate face whose normal is zero.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                own[3 * c[k] + i] += face[i];
    }
    std::unordered_map<PositionKey, uint32_t, PositionHash> groupOf;
    groupOf.reserve(n);
    std::vector<uint32_t> group(n);
    std::vector<float> sum;
    sum.reserve(3 * n);
    for (size_t k = 0; k < n; ++k) {
        auto [it, added] =
            groupOf.try_emplace(KeyOf(positions + 3 * k), static_cast<uint32_t>(sum.size() / 3));
        if (added) sum.insert(sum.end(), {0.0f, 0.0f, 0.0f});
        group[k] = it->second;
        for (int i = 0; i < 3; ++i)
            sum[3 * it->second + i] += own[3 * k + i];
    }
    for (size_t k = 0; k < n; ++k) {
        const float* s = &sum[3 * group[k]];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        for (int i = 0; i < 3; ++i)
            normals[3 * k + i] = s[i] * scale;
    }
}

GLShape::GLShape(int vertexCount, const float* positions, const float* normals, const float* texCoords,
                 int triangleCount, const uint16_t* indices) {
    if (!positions) vertexCount = 0;
    const std::vector<uint16_t> kept = ValidTriangles(vertexCount, triangleCount, indices);
    triangles = new GLTriangles(static_cast<int>(kept.size() / 3), kept.data());
    vertices = new GLVertices(vertexCount, positions, normals, texCoords);
    if (!normals)
        SmoothNormals(vertices->count, vertices->positions, triangles->count, triangles->indices,
                      vertices->normals);
    BuildList();
}

GLShape::~GLShape() {
    delete triangles;
    delete vertices;
}

void GLShape::Destroy() {
    if (list) glDeleteLists(list, 1);
    delete this;
}

void GLShape::BuildList() {
    if (list) glDeleteLists(list, 1);
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    const bool multitexture = glExtensions.multitexture && glExtensions.glMultiTexCoord2fvARB;
    float farthest = 0.0f;
    for (int i = 0; i < 3 * triangles->count; ++i) {
        const int v = triangles->indices[i];
        const float* st = vertices->texCoords + 2 * v;
        const float* p = vertices->positions + 3 * v;
        if (multitexture) {
            glExtensions.glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, st);
            glExtensions.glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, st);
        } else {
            glTexCoord2fv(st);
        }
        glNormal3fv(vertices->normals + 3 * v);
        glVertex3fv(p);
        const float squared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        if (squared > farthest) farthest = squared;
    }
    glEnd();
    glEndList();
    boundingRadius = std::sqrt(farthest);
}
