// GLShape.cpp — shape construction: copying the arrays, smoothing normals over shared
// positions, compiling the display list and the coarser levels. Needs OpenGL and the
// extension table.
#include "render/GLShape.h"

#include "render/GLExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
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

// The triangles as one display list, corner by corner; `moved`, when given, holds the
// positions to draw instead of the vertices' own. 0 when no list could be made.
GLuint CompileTriangles(const GLVertices& v, const uint16_t* indices, int count, const float* moved) {
    const GLuint list = glGenLists(1);
    if (!list) return 0;
    const float* positions = moved ? moved : v.positions;
    const bool multitexture = glExtensions.multitexture && glExtensions.glMultiTexCoord2fvARB;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3 * count; ++i) {
        const int k = indices[i];
        const float* st = v.texCoords + 2 * k;
        if (multitexture) {
            glExtensions.glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, st);
            glExtensions.glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, st);
        } else {
            glTexCoord2fv(st);
        }
        glNormal3fv(v.normals + 3 * k);
        glVertex3fv(positions + 3 * k);
    }
    glEnd();
    glEndList();
    return list;
}

// A shape with its vertices gathered into grid cells: where every vertex went, the
// triangles left with three distinct cells (each only once), and the farthest move.
struct Clustering {
    std::vector<float> moved;
    std::vector<uint16_t> kept;
    float error = 0.0f;
};

// `cells` cells along each side of the cube of side `side` whose lowest corner is `low`.
Clustering Cluster(const GLVertices& v, const GLTriangles& t, const float low[3], float side, int cells) {
    Clustering out;
    out.moved.assign(v.positions, v.positions + 3 * static_cast<size_t>(v.count));
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> groupOf(static_cast<size_t>(v.count), kNone);
    std::unordered_map<uint32_t, uint32_t> groupOfCell;
    std::vector<double> sums; // x, y, z, members per group
    const double scale = cells / double(side);
    for (int i = 0; i < 3 * t.count; ++i) {
        const uint16_t k = t.indices[i];
        if (groupOf[k] != kNone) continue;
        const float* p = v.positions + 3 * k;
        uint32_t cell = 0;
        for (int axis = 2; axis >= 0; --axis) {
            const double x = std::clamp((p[axis] - low[axis]) * scale, 0.0, double(cells - 1));
            cell = cell * uint32_t(cells) + uint32_t(x);
        }
        // Only vertices facing the same way of six meet: the two sides of a thin mast or
        // wing stay apart instead of folding the part away.
        const float* n = v.normals + 3 * k;
        int facing = 0;
        for (int axis = 1; axis < 3; ++axis)
            if (std::fabs(n[axis]) > std::fabs(n[facing])) facing = axis;
        cell = cell * 6 + uint32_t(2 * facing + (n[facing] < 0.0f ? 1 : 0));
        auto [at, added] = groupOfCell.try_emplace(cell, uint32_t(sums.size() / 4));
        if (added) sums.insert(sums.end(), {0.0, 0.0, 0.0, 0.0});
        groupOf[k] = at->second;
        double* sum = &sums[4 * at->second];
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += 1.0;
    }
    for (size_t k = 0; k < groupOf.size(); ++k) {
        if (groupOf[k] == kNone) continue;
        const double* sum = &sums[4 * groupOf[k]];
        float* p = &out.moved[3 * k];
        float moved = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float mean = float(sum[axis] / sum[3]);
            moved += (mean - p[axis]) * (mean - p[axis]);
            p[axis] = mean;
        }
        out.error = std::max(out.error, std::sqrt(moved));
    }
    // Groups number fewer than 2^16 (one per vertex at most): three fit in 64 bits.
    std::unordered_set<uint64_t> seen;
    for (int f = 0; f < t.count; ++f) {
        const uint16_t* c = t.indices + 3 * f;
        uint64_t g[3] = {groupOf[c[0]], groupOf[c[1]], groupOf[c[2]]};
        if (g[0] == g[1] || g[1] == g[2] || g[0] == g[2]) continue;
        // The same triangle turned the same way, whichever corner comes first.
        const int first = int(std::min_element(g, g + 3) - g);
        const uint64_t key = g[first] << 32 | g[(first + 1) % 3] << 16 | g[(first + 2) % 3];
        if (seen.insert(key).second) out.kept.insert(out.kept.end(), c, c + 3);
    }
    return out;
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
    BuildLevels();
}

GLShape::~GLShape() {
    delete triangles;
    delete vertices;
}

void GLShape::Destroy() {
    if (list) glDeleteLists(list, 1);
    for (const Level& level : levels)
        glDeleteLists(level.list, 1);
    delete this;
}

void GLShape::BuildList() {
    if (list) glDeleteLists(list, 1);
    list = CompileTriangles(*vertices, triangles->indices, triangles->count, nullptr);
    float farthest = 0.0f;
    for (int i = 0; i < 3 * triangles->count; ++i) {
        const float* p = vertices->positions + 3 * triangles->indices[i];
        const float squared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        if (squared > farthest) farthest = squared;
    }
    boundingRadius = std::sqrt(farthest);
}

// Grids of 128, 64, … 2 cells along the shape's longest side, and one cell: a part seen
// a pixel or two across needs no more than its six facings. A level that keeps more
// than three quarters of the triangles before it is not worth a list of its own.
void GLShape::BuildLevels() {
    constexpr int kFewestTriangles = 64; // below this a shape is drawn as it is
    if (triangles->count < kFewestTriangles) return;
    float low[3], high[3];
    for (int axis = 0; axis < 3; ++axis)
        low[axis] = high[axis] = vertices->positions[3 * triangles->indices[0] + axis];
    for (int i = 0; i < 3 * triangles->count; ++i) {
        const float* p = vertices->positions + 3 * triangles->indices[i];
        for (int axis = 0; axis < 3; ++axis) {
            if (!std::isfinite(p[axis])) return;
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    const float side = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    if (!(side > 0.0f) || !std::isfinite(side)) return;
    int previous = triangles->count;
    float error = 0.0f;
    for (int cells = 128; cells >= 1; cells /= 2) {
        const Clustering c = Cluster(*vertices, *triangles, low, side, cells);
        const int kept = int(c.kept.size() / 3);
        if (kept == 0) break;
        // A coarser grid may by chance move some vertex less: the level counts the most
        // any finer one moved too, so that levels only ever get coarser.
        error = std::max(error, c.error);
        if (kept > previous / 4 * 3) continue;
        Level level;
        level.list = CompileTriangles(*vertices, c.kept.data(), kept, c.moved.data());
        if (!level.list) break;
        level.cells = cells;
        level.triangles = kept;
        level.error = error;
        levels.push_back(level);
        previous = kept;
    }
}

GLuint GLShape::ListFor(float pixelsPerUnit) const {
    GLuint chosen = list;
    for (const Level& level : levels) {
        if (!(level.error * pixelsPerUnit <= kPixelError)) break;
        chosen = level.list;
    }
    return chosen;
}
