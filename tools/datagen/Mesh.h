// Mesh: a triangle mesh under construction for the model files — positions with texture
// coordinates, counter-clockwise triangles, and smoothing groups. The program smooths
// normals over every vertex at the same position; a crease between two groups survives
// because SeparateCreases moves one side's vertices by a hair. Needs Vec3.
#pragma once

#include "tools/datagen/Vec3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace datagen {

class Mesh {
  public:
    struct Vertex {
        Vec3 position;
        Vec2 uv;
        int group = 0;
    };

    std::vector<Vertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles; // counter-clockwise seen from outside

    // A new smoothing group: surfaces of one group are shaded smoothly where they meet,
    // different groups keep a hard edge.
    int NewGroup() { return groupCount++; }
    int GroupCount() const { return groupCount; }

    uint32_t AddVertex(Vec3 position, Vec2 uv, int group);
    // Triangles with two corners at the same position are left out (they have no area).
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    // Adds another mesh; its groups stay its own (hard edges against ours).
    void Append(const Mesh& other);
    // Moves every position through f; a mirroring map also needs Flip.
    void Transform(const std::function<Vec3(Vec3)>& f);
    void Translate(Vec3 offset);
    // Turns the mesh about the axis through the origin by angle (radians, right hand).
    void Rotate(Vec3 axis, float angle);
    void Flip();

    // Enclosed volume (positive when the triangles face outwards); meaningful for closed
    // meshes only.
    double SignedVolume() const;
    // Flips a closed mesh whose triangles face inwards.
    void OrientOutward();

    // Where vertices of different groups share a position, all but the first group are
    // moved by `hair` against their own surface normal, so the program's smoothing keeps
    // the crease and the surfaces still overlap without a crack.
    void SeparateCreases(float hair = 2e-4f);

    // Bounds of the positions.
    Vec3 Min() const;
    Vec3 Max() const;

  private:
    int groupCount = 0;
};

// The half together with its mirror image in the plane x = 0 (triangles turned to face
// outwards again). smoothAcross lets the mirror image share the half's groups, so
// surfaces meeting on the plane stay smooth there; otherwise the plane is a crease.
Mesh WithMirror(const Mesh& half, bool smoothAcross);

} // namespace datagen
