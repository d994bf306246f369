// Fighters: the two fighter models. Each fuselage is lofted through rounded sections whose
// sizes follow smooth curves along its length; wings, tail planes and fins are lofted
// through wing sections along their span; cowlings and spinners are turned; canopies are
// glass lofts with frames; markings are thin decals hugging wing and fuselage. The low-wing
// Pacific fighter is light grey-green with a black cowling and red discs; the stubby
// mid-wing carrier fighter is blue-grey above, light grey below, with white stars on blue
// discs. Needs Modelling, Model3DS and Curve.
#include "tools/datagen/Curve.h"
#include "tools/datagen/Modelling.h"
#include "tools/datagen/Models.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

Rgb8 C(int r, int g, int b) {
    return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

// Canopy glass: dark, with a bright highlight.
Material3DS Glass() {
    return {C(40, 52, 64), C(60, 80, 100), C(170, 175, 180), ""};
}

// Evenly spaced values from a to b, both included.
std::vector<float> Steps(float a, float b, int count) {
    std::vector<float> out;
    for (int i = 0; i <= count; ++i)
        out.push_back(a + (b - a) * float(i) / float(count));
    return out;
}

// A fuselage: at each y, a rounded section between zBottom and zTop, widest (halfWidth) at
// zMiddle, with the superellipse exponent `shape`.
struct Body {
    Curve halfWidth, zTop, zBottom, zMiddle, shape;

    float Top(float y) const { return zTop(y) - zMiddle(y); }
    float Bottom(float y) const { return zMiddle(y) - zBottom(y); }

    Ring Section(float y, int points) const {
        return RoundSection(y, zMiddle(y), halfWidth(y), Top(y), Bottom(y), shape(y), points);
    }

    Vec3 Point(float y, float a) const {
        return RoundSectionPoint(y, zMiddle(y), halfWidth(y), Top(y), Bottom(y), shape(y), a);
    }

    // Angle on the right-hand side where the section is at height z.
    float AngleAt(float y, float z) const {
        float lo = -kPi / 2, hi = kPi / 2;
        for (int i = 0; i < 40; ++i) {
            const float mid = (lo + hi) / 2;
            (Point(y, mid).z < z ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }

    // The part of the section above (Upper) or below (Lower) the height zSplit, closed by a
    // straight line across: `arc` points on the curve, `lid` points inside the line.
    Ring SplitSection(float y, float zSplit, Part part, int arc, int lid) const {
        const float a = AngleAt(y, zSplit);
        const float from = part == Part::Upper ? a : kPi - a,
                    to = part == Part::Upper ? kPi - a : 2 * kPi + a;
        Ring ring;
        for (int i = 0; i <= arc; ++i)
            ring.push_back(Point(y, from + (to - from) * float(i) / float(arc)));
        const Vec3 first = ring.front(), last = ring.back();
        for (int i = 1; i <= lid; ++i)
            ring.push_back(Lerp(last, first, float(i) / float(lid + 1)));
        return ring;
    }

    // Half width of the section at height z (0 above or below it).
    float HalfWidthAt(float y, float z) const {
        const float mid = zMiddle(y);
        const float v = (z - mid) / (z > mid ? Top(y) : Bottom(y));
        if (std::fabs(v) >= 1) return 0;
        const float n = shape(y);
        return halfWidth(y) * std::pow(1 - std::pow(std::fabs(v), n), 1 / n);
    }

    // A marking on the side of the fuselage (side +1 right, −1 left), outline in (y, z),
    // lifted along the section's normal.
    Mesh SideDecal(const std::vector<Vec2>& outline, Vec2 centre, int side, float lo, float hi) const {
        return Decal(
            outline, centre, 6,
            [this, side](Vec2 q, float lift) {
                const float y = q.x, z = q.y, dz = 1e-3f;
                const float slope = (HalfWidthAt(y, z + dz) - HalfWidthAt(y, z - dz)) / (2 * dz);
                const float nx = 1 / std::sqrt(1 + slope * slope), nz = -slope * nx;
                return Vec3{side * (HalfWidthAt(y, z) + lift * nx), y, z + lift * nz};
            },
            lo, hi);
    }
};

Mesh LoftBody(const Body& body, const std::vector<float>& ys, int points) {
    std::vector<Ring> rings;
    for (float y : ys)
        rings.push_back(body.Section(y, points));
    return Loft(rings);
}

// A lifting surface (wing, tail plane, fin): sections along the span direction from the root;
// leading edge `lead(s)` along y, chord `chord(s)` running aft, thickness ratio
// `thickness(s)`, rising by `dihedral` (a slope) along the span.
struct Surface {
    Vec3 root;
    Vec3 span{1, 0, 0}, up{0, 0, 1};
    Curve lead, chord, thickness;
    float dihedral = 0, camber = 0;

    Ring Section(float s, Part part, int points = 10) const {
        const Vec3 leadingEdge = root + span * s + up * (s * dihedral) + Vec3{0, lead(s), 0};
        return WingSection(leadingEdge, {0, -1, 0}, up, std::max(chord(s), 1e-3f), thickness(s), camber,
                           points, part);
    }

    // Height of the upper (or lower) skin above the point at span s, chord fraction f.
    Vec3 Skin(float s, float f, bool upper, float lift) const {
        const float c = chord(s);
        const float h = 4 * camber * f * (1 - f) + (upper ? 1 : -1) * ProfileHalfThickness(f, thickness(s));
        return root + span * s + up * (s * dihedral + h * c + (upper ? lift : -lift)) +
               Vec3{0, lead(s) - f * c, 0};
    }

    // A marking on the skin: the outline in (across the span, along y) coordinates.
    Mesh SkinDecal(const std::vector<Vec2>& outline, Vec2 centre, bool upper, float lo, float hi) const {
        const float sign = span.x < 0 ? -1.0f : 1.0f;
        return Decal(
            outline, centre, 6,
            [this, upper, sign](Vec2 q, float lift) {
                const float s = sign * q.x;
                const float f = (lead(s) - q.y) / chord(s);
                return Skin(s, f, upper, lift);
            },
            lo, hi);
    }
};

// The surface through the stations, closed at the root (unless it is mirrored there) and at
// the tip, where a chord shrunk to nothing ends in a point.
Mesh LoftSurface(const Surface& surface, const std::vector<float>& stations, Part part, bool capRoot,
                 int points = 10) {
    std::vector<Ring> rings;
    for (float s : stations)
        rings.push_back(surface.Section(s, part, points));
    LoftOptions options;
    options.creasePoints = WingSectionCreases(points, part);
    options.capStart = capRoot;
    return Loft(rings, options);
}

// Stations from the root to the tip, closer together where a rounded tip closes.
std::vector<float> SpanStations(float length, float roundFrom, int inner, int outer) {
    std::vector<float> s = Steps(0, roundFrom, inner);
    for (int i = 1; i <= outer; ++i) {
        const float t = float(i) / float(outer);
        s.push_back(roundFrom + (length - roundFrom) * std::sin(t * kPi / 2));
    }
    return s;
}

// A propeller of three blades turning about the y axis at height zAxis, disc at y = yDisc.
// The blades run from rootRadius to tipRadius; `from` and `to` select a band of that (for
// painted tips). Blade 0 points straight up.
Mesh Propeller(float yDisc, float zAxis, float rootRadius, float tipRadius, float from, float to,
               float maxChord) {
    Mesh out;
    const Curve chord(
        {{0.0f, 0.55f}, {0.3f, 0.9f}, {0.55f, 1.0f}, {0.85f, 0.8f}, {0.95f, 0.6f}, {1.0f, 0.08f}});
    const Curve pitch({{0.0f, 0.95f}, {0.5f, 0.55f}, {1.0f, 0.3f}});
    for (int blade = 0; blade < 3; ++blade) {
        const float a = kPi / 2 + 2 * kPi * float(blade) / 3;
        const Vec3 radial{std::cos(a), 0, std::sin(a)}, tangential{-std::sin(a), 0, std::cos(a)};
        std::vector<Ring> rings;
        for (float r : Steps(std::max(rootRadius, from), std::min(tipRadius, to), 10)) {
            const float t = (r - rootRadius) / (tipRadius - rootRadius);
            const float beta = pitch(t), c = maxChord * chord(t);
            // The chord leans from the disc plane by the blade's pitch; the blade turns with
            // its leading edge ahead.
            const Vec3 chordDir = tangential * -std::cos(beta) + Vec3{0, -std::sin(beta), 0};
            const Vec3 upDir = Normalise(Cross(chordDir, radial));
            const Vec3 centre = Vec3{0, yDisc, zAxis} + radial * r;
            rings.push_back(WingSection(centre - chordDir * (0.4f * c), chordDir, upDir, c, 0.1f, 0.02f, 6));
        }
        LoftOptions options;
        options.creasePoints = WingSectionCreases(6, Part::Whole);
        out.Append(Loft(rings, options));
    }
    return out;
}

// Frames across a canopy: tubes following its section at each y, a hair outside it.
Mesh CanopyFrames(const Body& canopy, const std::vector<float>& ys, float radius) {
    Mesh out;
    for (float y : ys) {
        std::vector<Vec3> path;
        for (int i = 0; i <= 16; ++i) {
            const float a = -0.12f + (kPi + 0.24f) * float(i) / 16;
            const Vec3 p = canopy.Point(y, a);
            const Vec3 centre{0, y, canopy.zMiddle(y)};
            path.push_back(p + Normalise(p - centre) * (radius * 0.6f));
        }
        out.Append(Tube(path, radius, 6));
    }
    return out;
}

// The engine seen through the cowling: a dark disc with the front row of cylinders.
Mesh EngineFace(float y, float zAxis, float radius, int cylinders) {
    Mesh out = Cylinder({0, y - 0.04f, zAxis}, {0, y, zAxis}, radius, radius, 24);
    for (int i = 0; i < cylinders; ++i) {
        const float a = 2 * kPi * (float(i) + 0.5f) / float(cylinders);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        out.Append(Cylinder(Vec3{0, y + 0.02f, zAxis} + dir * (radius * 0.3f),
                            Vec3{0, y + 0.02f, zAxis} + dir * (radius * 0.92f), 0.055f, 0.05f, 8));
    }
    out.Append(Cylinder({0, y - 0.02f, zAxis}, {0, y + 0.06f, zAxis}, radius * 0.32f, radius * 0.3f, 16));
    return out;
}

} // namespace

Model3DS MakeZero() {
    // Fuselage: slender, widest just behind the cowling, a thin tail cone.
    Body body;
    body.halfWidth = Curve({{-4.55f, 0.03f},
                            {-4.2f, 0.1f},
                            {-3.0f, 0.27f},
                            {-1.5f, 0.46f},
                            {0.0f, 0.56f},
                            {1.5f, 0.6f},
                            {2.4f, 0.615f},
                            {3.0f, 0.6f}});
    body.zTop = Curve({{-4.55f, 0.27f},
                       {-4.2f, 0.33f},
                       {-3.0f, 0.42f},
                       {-1.5f, 0.5f},
                       {0.0f, 0.53f},
                       {1.2f, 0.56f},
                       {2.4f, 0.62f},
                       {3.0f, 0.6f}});
    body.zBottom = Curve({{-4.55f, 0.15f},
                          {-4.2f, 0.06f},
                          {-3.0f, -0.2f},
                          {-1.5f, -0.5f},
                          {0.0f, -0.63f},
                          {1.5f, -0.65f},
                          {2.4f, -0.62f},
                          {3.0f, -0.6f}});
    body.zMiddle = Curve({{-4.55f, 0.21f}, {-3.0f, 0.1f}, {-1.5f, 0.0f}, {3.0f, 0.0f}});
    body.shape = Curve({{-4.55f, 2.0f}, {3.0f, 2.1f}});
    std::vector<float> ys = {-4.55f, -4.45f, -4.3f};
    for (float y : Steps(-4.1f, 2.9f, 30))
        ys.push_back(y);
    Mesh fuselage = LoftBody(body, ys, 28);

    // Cowling: a black ring with a lip, turned about the thrust line; the engine inside.
    // Its after edge stands proud of the fuselage.
    Mesh cowling = Lathe({{0.0f, 3.92f},
                          {0.5f, 3.92f},
                          {0.53f, 4.08f},
                          {0.6f, 4.12f},
                          {0.645f, 4.02f},
                          {0.66f, 3.7f},
                          {0.65f, 3.3f},
                          {0.63f, 2.9f},
                          {0.63f, 2.86f}},
                         {0, 0, 0}, {0, 1, 0}, 32, {1, 7});
    Mesh engine = EngineFace(3.99f, 0.0f, 0.5f, 7);
    Mesh spinner = Lathe({{0.27f, 4.05f}, {0.265f, 4.2f}, {0.22f, 4.33f}, {0.13f, 4.45f}, {0.0f, 4.51f}},
                         {0, 0, 0}, {0, 1, 0}, 24);
    Mesh propeller = Propeller(4.16f, 0.0f, 0.15f, 1.45f, 0.15f, 1.45f, 0.24f);

    // Wing: low, tapered with a nearly straight leading edge, rounded tips, 6° dihedral.
    Surface wing;
    wing.root = {0, 0, -0.44f};
    wing.dihedral = std::tan(6 * kPi / 180);
    wing.camber = 0.015f;
    // Straight taper from 2.6 m at the root to 1.2 m near the tip, then rounded off.
    wing.lead =
        Curve({{0.0f, 1.95f}, {4.6f, 1.75f}, {5.3f, 1.68f}, {5.7f, 1.5f}, {5.92f, 1.2f}, {6.0f, 0.95f}});
    wing.chord =
        Curve({{0.0f, 2.6f}, {4.6f, 1.45f}, {5.3f, 1.2f}, {5.7f, 0.9f}, {5.92f, 0.5f}, {6.0f, 0.02f}});
    wing.thickness = Curve({{0.0f, 0.15f}, {6.0f, 0.09f}});
    Mesh wings = WithMirror(LoftSurface(wing, SpanStations(6.0f, 4.6f, 12, 10), Part::Whole, false), true);

    // Tail plane and fin.
    Surface tail;
    tail.root = {0, 0, 0.14f};
    tail.lead = Curve({{0.0f, -3.25f}, {1.8f, -3.5f}, {2.25f, -3.7f}, {2.4f, -3.92f}});
    tail.chord = Curve({{0.0f, 1.3f}, {1.8f, 0.82f}, {2.25f, 0.5f}, {2.4f, 0.02f}});
    tail.thickness = Curve({{0.0f, 0.1f}, {2.4f, 0.08f}});
    Mesh tailplane =
        WithMirror(LoftSurface(tail, SpanStations(2.4f, 1.8f, 6, 6), Part::Whole, false, 8), true);
    Surface fin;
    fin.root = {0, 0, 0.15f};
    fin.span = {0, 0, 1};
    fin.up = {1, 0, 0};
    fin.lead = Curve({{0.0f, -3.05f}, {0.3f, -3.25f}, {1.0f, -3.75f}, {1.3f, -4.05f}, {1.42f, -4.3f}});
    fin.chord = Curve({{0.0f, 1.55f}, {0.3f, 1.45f}, {1.0f, 0.92f}, {1.3f, 0.55f}, {1.42f, 0.02f}});
    fin.thickness = Curve({{0.0f, 0.11f}, {1.42f, 0.08f}});
    Mesh finMesh = LoftSurface(fin, SpanStations(1.42f, 1.0f, 6, 6), Part::Whole, true, 8);
    // Rudder below the fin, down to the tail cone.
    Surface rudder = fin;
    rudder.root = {0, 0, -0.05f};
    rudder.lead = Curve({{0.0f, -4.0f}, {0.3f, -4.0f}});
    rudder.chord = Curve({{0.0f, 0.5f}, {0.3f, 0.55f}});
    finMesh.Append(LoftSurface(rudder, Steps(0, 0.3f, 2), Part::Whole, true, 8));

    // Canopy: a long greenhouse over the wing, faired into the spine behind.
    Body canopy;
    canopy.halfWidth = Curve({{-1.45f, 0.12f}, {-0.9f, 0.27f}, {-0.2f, 0.31f}, {0.6f, 0.31f}, {1.12f, 0.2f}});
    canopy.zTop =
        Curve({{-1.45f, 0.56f}, {-0.9f, 0.86f}, {-0.3f, 1.03f}, {0.5f, 1.05f}, {0.8f, 0.92f}, {1.12f, 0.6f}});
    canopy.zBottom = Curve({{-1.45f, 0.38f}, {1.12f, 0.4f}});
    canopy.zMiddle = Curve({{-1.45f, 0.5f}, {1.12f, 0.52f}});
    canopy.shape = Curve({{-1.45f, 2.2f}, {1.12f, 2.2f}});
    Mesh glass = LoftBody(canopy, Steps(-1.45f, 1.12f, 22), 28);
    Mesh frames = CanopyFrames(canopy, {0.82f, 0.45f, 0.05f, -0.35f, -0.75f, -1.1f}, 0.022f);
    // The radio mast behind the canopy.
    frames.Append(Cylinder({0, -1.65f, 0.45f}, {0, -1.95f, 1.2f}, 0.04f, 0.018f, 6));

    // Cannon muzzles in the wing leading edges and a drop tank under the belly.
    Mesh guns;
    for (int side : {1, -1}) {
        const float s = 2.7f;
        const Vec3 muzzle{side * s, wing.lead(s), wing.root.z + s * wing.dihedral + 0.01f};
        guns.Append(Cylinder(muzzle - Vec3{0, 0.3f, 0}, muzzle + Vec3{0, 0.28f, 0}, 0.035f, 0.03f, 8));
    }
    Mesh tank = Lathe({{0.0f, -0.9f},
                       {0.12f, -0.85f},
                       {0.22f, -0.6f},
                       {0.26f, -0.1f},
                       {0.25f, 0.5f},
                       {0.16f, 1.0f},
                       {0.0f, 1.18f}},
                      {0, 0.2f, -0.9f}, {0, 1, 0}, 16);
    tank.Append(Box({-0.05f, -0.2f, -0.72f}, {0.05f, 0.7f, -0.6f})); // its pylon

    // Red discs: on the wings near the tips, above and below, and on the fuselage sides.
    Mesh discs;
    {
        const float s = 4.15f;
        const Vec2 c{s, wing.lead(s) - 0.5f * wing.chord(s)};
        for (bool upper : {true, false})
            discs.Append(
                WithMirror(wing.SkinDecal(DiscOutline(c, 0.55f, 40), c, upper, -0.004f, 0.012f), false));
    }
    for (int side : {1, -1})
        discs.Append(
            body.SideDecal(DiscOutline({-1.75f, 0.0f}, 0.3f, 40), {-1.75f, 0.0f}, side, -0.01f, 0.012f));

    const Rgb8 green = C(170, 170, 140);
    Model3DS model;
    model.Add("Fuselage", std::move(fuselage), Paint(green, 40));
    model.Add("Cowling", std::move(cowling), Paint(C(26, 26, 28), 70));
    model.Add("Engine", std::move(engine), Paint(C(78, 76, 72), 60));
    model.Add("Spinner", std::move(spinner), Paint(C(135, 135, 128), 60));
    model.Add("Propeller", std::move(propeller), Paint(C(92, 76, 58), 40));
    model.Add("Wing", std::move(wings), Paint(green, 40));
    model.Add("Tailplane", std::move(tailplane), Paint(green, 40));
    model.Add("Fin", std::move(finMesh), Paint(green, 40));
    model.Add("Canopy", std::move(glass), Glass());
    model.Add("Frames", std::move(frames), Paint(C(150, 150, 122), 30));
    model.Add("Guns", std::move(guns), Paint(C(40, 40, 40), 60));
    model.Add("Tank", std::move(tank), Paint(green, 40));
    model.Add("Hinomaru", std::move(discs), Paint(C(190, 30, 30), 30));
    return model;
}

Model3DS MakeWildcat() {
    // Fuselage: a short barrel with a deep belly, tapering abruptly behind the cockpit,
    // split along the sides where the blue-grey top meets the light grey underside.
    Body body;
    body.halfWidth = Curve({{-4.46f, 0.04f},
                            {-4.1f, 0.1f},
                            {-3.2f, 0.2f},
                            {-2.0f, 0.36f},
                            {-0.9f, 0.55f},
                            {0.2f, 0.64f},
                            {1.6f, 0.66f},
                            {2.8f, 0.67f},
                            {3.3f, 0.66f},
                            {3.62f, 0.63f}});
    body.zTop = Curve({{-4.46f, 0.46f},
                       {-3.2f, 0.58f},
                       {-2.0f, 0.74f},
                       {-0.9f, 0.94f},
                       {-0.5f, 0.96f},
                       {-0.3f, 0.75f},
                       {0.5f, 0.72f},
                       {1.6f, 0.72f},
                       {2.8f, 0.68f},
                       {3.3f, 0.66f},
                       {3.62f, 0.63f}});
    body.zBottom = Curve({{-4.46f, 0.26f},
                          {-3.2f, 0.02f},
                          {-2.0f, -0.32f},
                          {-0.9f, -0.75f},
                          {0.2f, -0.95f},
                          {1.6f, -0.98f},
                          {2.6f, -0.85f},
                          {3.3f, -0.68f},
                          {3.62f, -0.63f}});
    body.zMiddle = Curve({{-4.46f, 0.36f}, {-3.2f, 0.3f}, {-2.0f, 0.15f}, {-0.9f, 0.0f}, {3.62f, 0.0f}});
    body.shape = Curve({{-4.46f, 2.0f}, {-1.0f, 2.2f}, {2.0f, 2.3f}, {3.62f, 2.0f}});
    // Sections from the tail forward; the last ones turn in over the cowling lip.
    std::vector<float> ys = {-4.46f, -4.3f, -4.15f};
    for (float y : Steps(-4.0f, 3.3f, 30))
        ys.push_back(y);
    for (float y : {3.45f, 3.56f, 3.62f})
        ys.push_back(y);
    const Curve split({{-4.46f, 0.3f}, {-2.0f, 0.0f}, {0.0f, -0.22f}, {3.66f, -0.2f}});
    auto half = [&](Part part) {
        std::vector<Ring> rings;
        for (float y : ys)
            rings.push_back(body.SplitSection(y, split(y), part, 18, 4));
        // The lip turns inwards to the engine face.
        for (auto [y, scale] : {std::pair{3.66f, 0.9f}, {3.6f, 0.76f}}) {
            Ring ring = body.SplitSection(3.62f, split(3.62f), part, 18, 4);
            for (Vec3& p : ring)
                p = Vec3{p.x * scale, y, p.z * scale};
            rings.push_back(ring);
        }
        LoftOptions options;
        options.creasePoints = {0, 18};
        return Loft(rings, options);
    };
    Mesh top = half(Part::Upper), bottom = half(Part::Lower);
    Mesh engine = EngineFace(3.62f, 0.0f, 0.47f, 7);
    Mesh hub = Lathe({{0.19f, 3.6f}, {0.19f, 3.85f}, {0.16f, 4.05f}, {0.09f, 4.22f}, {0.0f, 4.3f}}, {0, 0, 0},
                     {0, 1, 0}, 20);

    // Three black blades with yellow tips, 3.0 m across.
    Mesh propeller = Propeller(3.92f, 0.0f, 0.12f, 1.5f, 0.12f, 1.36f, 0.25f);
    Mesh tips = Propeller(3.92f, 0.0f, 0.12f, 1.5f, 1.36f, 1.5f, 0.25f);

    // Wing: mid-fuselage, straight taper, square tips, 3° dihedral; two-tone.
    Surface wing;
    wing.root = {0, 0, -0.12f};
    wing.dihedral = std::tan(3 * kPi / 180);
    wing.camber = 0.015f;
    wing.lead = Curve({{0.0f, 1.45f}, {5.79f, 0.95f}});
    wing.chord = Curve({{0.0f, 2.6f}, {5.79f, 1.6f}});
    wing.thickness = Curve({{0.0f, 0.15f}, {5.79f, 0.1f}});
    const std::vector<float> stations = Steps(0, 5.79f, 16);
    Mesh wingTop = WithMirror(LoftSurface(wing, stations, Part::Upper, false), true);
    Mesh wingBottom = WithMirror(LoftSurface(wing, stations, Part::Lower, false), true);

    // Tail plane (two-tone) and a tall rounded fin and rudder.
    Surface tail;
    tail.root = {0, 0, 0.3f};
    tail.lead = Curve({{0.0f, -3.0f}, {1.5f, -3.22f}, {1.9f, -3.4f}, {2.05f, -3.62f}});
    tail.chord = Curve({{0.0f, 1.25f}, {1.5f, 0.92f}, {1.9f, 0.62f}, {2.05f, 0.02f}});
    tail.thickness = Curve({{0.0f, 0.1f}, {2.05f, 0.08f}});
    const std::vector<float> tailStations = SpanStations(2.05f, 1.5f, 5, 6);
    Mesh tailTop = WithMirror(LoftSurface(tail, tailStations, Part::Upper, false, 8), true);
    Mesh tailBottom = WithMirror(LoftSurface(tail, tailStations, Part::Lower, false, 8), true);
    Surface fin;
    fin.root = {0, 0, 0.3f};
    fin.span = {0, 0, 1};
    fin.up = {1, 0, 0};
    fin.lead = Curve(
        {{0.0f, -2.55f}, {0.3f, -2.95f}, {0.9f, -3.3f}, {1.4f, -3.52f}, {1.62f, -3.78f}, {1.7f, -4.02f}});
    fin.chord =
        Curve({{0.0f, 1.9f}, {0.3f, 1.55f}, {0.9f, 1.22f}, {1.4f, 0.95f}, {1.62f, 0.62f}, {1.7f, 0.02f}});
    fin.thickness = Curve({{0.0f, 0.11f}, {1.7f, 0.08f}});
    Mesh finMesh = LoftSurface(fin, SpanStations(1.7f, 1.4f, 6, 6), Part::Whole, true, 8);
    Surface rudder = fin;
    rudder.root = {0, 0, 0.05f};
    rudder.lead = Curve({{0.0f, -3.85f}, {0.3f, -3.85f}});
    rudder.chord = Curve({{0.0f, 0.55f}, {0.3f, 0.6f}});
    finMesh.Append(LoftSurface(rudder, Steps(0, 0.3f, 2), Part::Whole, true, 8));

    // Canopy: a flat windscreen, a short framed hood, and a step down to the spine.
    Body canopy;
    canopy.halfWidth = Curve({{-0.62f, 0.3f}, {-0.3f, 0.33f}, {0.6f, 0.33f}, {0.95f, 0.3f}, {1.28f, 0.28f}});
    canopy.zTop = Curve({{-0.62f, 1.22f}, {-0.3f, 1.28f}, {0.55f, 1.28f}, {0.95f, 1.16f}, {1.28f, 0.76f}});
    canopy.zBottom = Curve({{-0.62f, 0.55f}, {1.28f, 0.55f}});
    canopy.zMiddle = Curve({{-0.62f, 0.75f}, {1.28f, 0.7f}});
    canopy.shape = Curve({{-0.62f, 2.6f}, {1.28f, 2.6f}});
    std::vector<Ring> glassRings;
    for (float y : Steps(-0.62f, 0.55f, 10))
        glassRings.push_back(canopy.Section(y, 28));
    for (float y : {0.95f, 1.28f}) // the windscreen: flat
        glassRings.push_back(canopy.Section(y, 28));
    LoftOptions glassOptions;
    glassOptions.creaseRings = {11, 12};
    Mesh glass = Loft(glassRings, glassOptions);
    Mesh frames = CanopyFrames(canopy, {1.25f, 0.95f, 0.55f, 0.0f, -0.6f}, 0.026f);
    for (int side : {1, -1}) {
        std::vector<Vec3> rail;
        for (float y : Steps(-0.6f, 0.95f, 8)) {
            const Vec3 p = canopy.Point(y, kPi / 2 - side * 1.05f);
            rail.push_back({p.x + side * 0.015f, p.y, p.z});
        }
        frames.Append(Tube(rail, 0.022f, 6));
    }
    frames.Append(Cylinder({0, -1.1f, 0.85f}, {0, -1.25f, 1.55f}, 0.04f, 0.02f, 6)); // radio mast

    // Machine guns in the leading edges, three a side.
    Mesh guns;
    for (int side : {1, -1})
        for (float s : {2.3f, 2.55f, 2.8f}) {
            const float z = wing.root.z + s * wing.dihedral + 0.01f, y = wing.lead(s);
            guns.Append(Cylinder({side * s, y - 0.2f, z}, {side * s, y + 0.42f, z}, 0.035f, 0.03f, 8));
        }

    // Insignia: a white star on a blue disc, on the left wing above and the right wing below,
    // and on both sides of the fuselage.
    Mesh discs, stars;
    {
        const float s = 3.9f, mid = wing.lead(s) - 0.5f * wing.chord(s);
        Surface left = wing;
        left.span = {-1, 0, 0};
        const Vec2 c{-s, mid};
        discs.Append(left.SkinDecal(DiscOutline(c, 0.62f, 40), c, true, -0.004f, 0.01f));
        stars.Append(left.SkinDecal(StarOutline(c, 0.6f, kPi / 2), c, true, 0.006f, 0.016f));
        const Vec2 r{s, mid};
        discs.Append(wing.SkinDecal(DiscOutline(r, 0.62f, 40), r, false, -0.004f, 0.01f));
        stars.Append(wing.SkinDecal(StarOutline(r, 0.6f, kPi / 2), r, false, 0.006f, 0.016f));
    }
    for (int side : {1, -1}) {
        const Vec2 c{-2.0f, 0.2f};
        discs.Append(body.SideDecal(DiscOutline(c, 0.38f, 40), c, side, -0.01f, 0.01f));
        stars.Append(body.SideDecal(StarOutline(c, 0.365f, kPi / 2), c, side, 0.005f, 0.018f));
    }

    // The main wheels, folded up into the sides of the belly, show there.
    Mesh wheels, hubs;
    for (int side : {1, -1}) {
        const Vec2 c{1.45f, -0.5f};
        wheels.Append(body.SideDecal(DiscOutline(c, 0.3f, 32), c, side, -0.01f, 0.015f));
        hubs.Append(body.SideDecal(DiscOutline(c, 0.12f, 20), c, side, 0.005f, 0.022f));
    }

    const Rgb8 blueGrey = C(105, 120, 135), lightGrey = C(190, 190, 190);
    Model3DS model;
    model.Add("FuselageTop", std::move(top), Paint(blueGrey, 40));
    model.Add("FuselageBottom", std::move(bottom), Paint(lightGrey, 40));
    model.Add("Engine", std::move(engine), Paint(C(70, 70, 68), 60));
    model.Add("Hub", std::move(hub), Paint(C(40, 40, 40), 60));
    model.Add("Propeller", std::move(propeller), Paint(C(22, 22, 22), 50));
    model.Add("PropTips", std::move(tips), Paint(C(225, 185, 40), 40));
    model.Add("WingTop", std::move(wingTop), Paint(blueGrey, 40));
    model.Add("WingBottom", std::move(wingBottom), Paint(lightGrey, 40));
    model.Add("TailplaneTop", std::move(tailTop), Paint(blueGrey, 40));
    model.Add("TailplaneBottom", std::move(tailBottom), Paint(lightGrey, 40));
    model.Add("Fin", std::move(finMesh), Paint(blueGrey, 40));
    model.Add("Canopy", std::move(glass), Glass());
    model.Add("Frames", std::move(frames), Paint(blueGrey, 30));
    model.Add("Guns", std::move(guns), Paint(C(40, 40, 40), 60));
    model.Add("Discs", std::move(discs), Paint(C(30, 48, 110), 30));
    model.Add("Stars", std::move(stars), Paint(C(240, 240, 240), 30));
    model.Add("Wheels", std::move(wheels), Paint(C(28, 28, 28), 40));
    model.Add("WheelHubs", std::move(hubs), Paint(C(150, 152, 155), 60));
    return model;
}

} // namespace datagen
