// Modelling: procedural solids for the models, each a closed mesh with its triangles
// facing outwards — lofts through cross-section rings, extruded outlines, boxes,
// cylinders, solids of revolution, tubes along a path, thin decals hugging a surface —
// and the rings they are built from (circles, rounded fuselage sections, wing sections),
// polygon triangulation and planar texture mapping. Needs Mesh.
#pragma once

#include "tools/datagen/Mesh.h"

#include <array>
#include <functional>
#include <vector>

namespace datagen {

// A closed cross-section: points in order around it.
using Ring = std::vector<Vec3>;

struct LoftOptions {
    // Ring points where the surface has a sharp corner all along the loft.
    std::vector<int> creasePoints;
    // Rings where the surface bends sharply along the path.
    std::vector<int> creaseRings;
    // Flat caps on the first and last ring (a ring shrunk to a point needs none).
    bool capStart = true, capEnd = true;
};

// The surface through the rings in order (all with the same number of points), closed by
// its caps. Smooth around and along, except at the creases; caps keep hard edges.
Mesh Loft(const std::vector<Ring>& rings, const LoftOptions& options = {});

// A flat outline (x-y plane, either winding) extruded from z0 to z1. Walls meeting at a
// corner sharper than creaseDegrees keep a hard edge; gentler corners are smooth.
Mesh Extrude(const std::vector<Vec2>& outline, float z0, float z1, float creaseDegrees = 35);
// An axis-aligned box between two corners.
Mesh Box(Vec3 lo, Vec3 hi);
// A closed round cylinder (or cone frustum) from a to b with radii ra and rb.
Mesh Cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides = 16);
// A solid of revolution: profile points (radius, distance along the axis) from one end to
// the other; an end of radius 0 closes in a point, others get flat caps. creaseAt lists
// profile points where the outline has a sharp corner.
Mesh Lathe(const std::vector<Vec2>& profile, Vec3 origin, Vec3 axis, int sides,
           const std::vector<int>& creaseAt = {});
// A round tube of the given radius along a path, with flat ends.
Mesh Tube(const std::vector<Vec3>& path, float radius, int sides = 8);

// Rings. A circle around `axis` through `centre`; its first point lies along `start`
// (projected onto the circle's plane).
Ring Circle(Vec3 centre, Vec3 axis, Vec3 start, float radius, int points);
// A rounded section across the y axis at `y`, centred at (0, zCentre): half width,
// heights above and below the centre, and the superellipse exponent (2 is an ellipse,
// larger is boxier). The first point is at the bottom.
Ring RoundSection(float y, float zCentre, float halfWidth, float top, float bottom, float exponent,
                  int points);
// Point of that section at angle a (radians, 0 = +x, π/2 = top).
Vec3 RoundSectionPoint(float y, float zCentre, float halfWidth, float top, float bottom, float exponent,
                       float a);

enum class Part { Whole, Upper, Lower };
// A wing section: symmetric profile of thickness ratio `thickness` with `camber` (a
// fraction of the chord), from `leadingEdge` along `chordDir` for `chord`, thickness along
// `upDir`. The trailing edge is point 0 and a crease. Upper and Lower give that half
// closed along the camber line (for two-tone wings); their leading edge is a crease too.
Ring WingSection(Vec3 leadingEdge, Vec3 chordDir, Vec3 upDir, float chord, float thickness, float camber,
                 int pointsPerSide, Part part = Part::Whole);
// The crease points of such a ring.
std::vector<int> WingSectionCreases(int pointsPerSide, Part part);
// Half thickness of the profile (fraction of the chord) at chord fraction x.
float ProfileHalfThickness(float x, float thickness);

// Triangles (indices into the polygon) covering a simple polygon of either winding; they
// keep the polygon's winding.
std::vector<std::array<int, 3>> Triangulate(const std::vector<Vec2>& polygon);

// Texture coordinates from a projection: u = (p − origin)·uAxis / |uAxis|², likewise v.
void MapPlanar(Mesh& mesh, Vec3 origin, Vec3 uAxis, Vec3 vAxis);

// A thin marking hugging a surface: the outline (2D, in the surface's own coordinates)
// filled by rings shrinking towards `centre`, placed by surface(p, lift), which gives the
// point above the surface at p lifted by `lift` along its normal. The marking lies between
// lifts lo and hi. The outline must be star-shaped around the centre.
Mesh Decal(const std::vector<Vec2>& outline, Vec2 centre, int rings,
           const std::function<Vec3(Vec2, float)>& surface, float lo, float hi);
std::vector<Vec2> DiscOutline(Vec2 centre, float radius, int points);
// A five-pointed star, one point towards `up` (radians, 0 = +x).
std::vector<Vec2> StarOutline(Vec2 centre, float radius, float up);

} // namespace datagen
