// Carrier: the fleet carrier model and its deck picture. The hull is lofted through its
// waterlines (a square transom, a raked and flared bow, a rounded bilge) in three coats:
// red below the water, a black boot-topping, grey above. The flight deck overhangs bow
// and stern; the island on the starboard edge carries a raked funnel and a tripod mast
// with a radar frame; twin gun houses stand fore and aft of it, gun tubs and galleries
// line the deck edges, and a few aircraft stand spotted on the after deck. Needs
// Modelling, Model3DS, Curve, Draw, Lettering and Noise.
#include "tools/datagen/Curve.h"
#include "tools/datagen/Draw.h"
#include "tools/datagen/Lettering.h"
#include "tools/datagen/Modelling.h"
#include "tools/datagen/Models.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Random.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// Heights: keel, waterline, underside and top of the flight deck.
constexpr float kKeel = -8.0f, kDeckUnder = 16.4f, kDeck = 17.0f;
// The flight deck's length and width.
constexpr float kDeckAft = -115.0f, kDeckFore = 115.0f, kDeckHalf = 14.0f;

// Half width of the flight deck at y: full along most of its length, rounded corners at
// the stern, tapering to a blunt point at the bow.
float DeckHalfWidth(float y) {
    static const Curve bow({{60, 14.0f}, {80, 13.2f}, {95, 11.2f}, {105, 8.6f}, {111, 5.8f}, {115, 0.0f}});
    if (y > 60) {
        if (y > 111) return 5.8f * std::sqrt(std::max(0.0f, 1 - std::pow((y - 111) / 4, 2.0f)));
        return bow(y);
    }
    const float corner = 2.5f; // radius of the stern corners
    if (y < kDeckAft + corner) {
        const float d = kDeckAft + corner - y;
        return kDeckHalf - corner + std::sqrt(std::max(0.0f, corner * corner - d * d));
    }
    return kDeckHalf;
}

// The hull, described by its waterlines.
struct Hull {
    // Forward end (stem) and after end (transom, or the run below it) at height z.
    static float Stem(float z) {
        static const Curve c({{-8, 93}, {-6, 98.5f}, {-3, 101.5f}, {2, 104}, {8, 107.5f}, {16.4f, 112}});
        return c(z);
    }
    static float Stern(float z) {
        static const Curve c({{-8, -82}, {-7, -90}, {-5, -99}, {-3, -104.5f}, {-1, -108}});
        return c(z);
    }
    // Half beam amidships: a rounded bilge, nearly upright sides with a little flare.
    static float Beam(float z) {
        static const Curve c({{-8, 10.6f},
                              {-7.6f, 11.9f},
                              {-6.8f, 12.7f},
                              {-5.5f, 13.2f},
                              {-4, 13.4f},
                              {2, 13.4f},
                              {10, 13.6f},
                              {16.4f, 13.9f}});
        return c(z);
    }
    // Half breadth at fraction f of the waterline's length (0 stern, 1 stem).
    static float Half(float f, float z) {
        float plan = 1;
        const float fb = 0.6f;
        if (f > fb) {
            // A fine entry low down, fuller (flared) towards the deck.
            const float u = (f - fb) / (1 - fb);
            const float a = Lerp(1.6f, 2.8f, std::clamp((z + 4) / 20, 0.0f, 1.0f));
            plan = std::pow(std::max(0.0f, 1 - std::pow(u, a)), 0.7f);
        }
        const float fs = 0.22f;
        if (f < fs) {
            const float u = (fs - f) / fs;
            const float transom = Lerp(0.55f, 0.82f, std::clamp((z + 6) / 10, 0.0f, 1.0f));
            plan = 1 - (1 - transom) * u * u;
        }
        return Beam(z) * plan;
    }
    // Fraction along the waterline at z for a given y.
    static float Fraction(float y, float z) { return (y - Stern(z)) / (Stem(z) - Stern(z)); }

    static constexpr int kSide = 44, kTransom = 8;

    // The waterline at z: starboard side from the transom to the stem, port side back,
    // then across the transom. Points 0, kSide and 2·kSide are its corners.
    static Ring Waterline(float z) {
        Ring ring;
        const float aft = Stern(z), fore = Stem(z);
        auto station = [](int k) {
            // Closer together towards the bow, where the shape changes most.
            const float t = float(k) / kSide;
            return 1 - std::pow(1 - t, 1.6f) * (1 - 0.15f * t);
        };
        for (int k = 0; k <= kSide; ++k) {
            const float f = k == kSide ? 1.0f : station(k);
            ring.push_back({k == kSide ? 0.0f : Half(f, z), Lerp(aft, fore, f), z});
        }
        for (int k = kSide - 1; k >= 0; --k) {
            const float f = station(k);
            ring.push_back({-Half(f, z), Lerp(aft, fore, f), z});
        }
        const float half = Half(0, z);
        for (int k = 1; k < kTransom; ++k) {
            const float x = -half + 2 * half * float(k) / kTransom;
            const float bulge = 0.4f * (1 - (x / half) * (x / half)); // the transom curves aft a little
            ring.push_back({x, aft - bulge, z});
        }
        return ring;
    }

    static Mesh Between(std::initializer_list<float> heights) {
        std::vector<Ring> rings;
        LoftOptions options;
        options.creasePoints = {0, kSide, 2 * kSide};
        int i = 0;
        for (float z : heights) {
            rings.push_back(Waterline(z));
            if (z == -1.0f) options.creaseRings.push_back(i); // the run meets the transom
            ++i;
        }
        return Loft(rings, options);
    }
};

// A solid whose profile lies in the plane (a forward, b up), extruded across from −half
// to +half and placed at `base` facing forward (+y) or aft.
Mesh SideProfile(const std::vector<Vec2>& profile, float half, Vec3 base, bool aft) {
    Mesh m = Extrude(profile, -half, half);
    const float s = aft ? -1.0f : 1.0f;
    m.Transform([&](Vec3 p) { return Vec3{base.x + s * p.z, base.y + s * p.x, base.z + p.y}; });
    return m;
}

struct Parts {
    Mesh hull, bottom, boot, deck, openings, island, windows, funnel, funnelTop, mast, radar, turrets,
        barrels, galleries, guns, aircraft;
};

void BuildHull(Parts& p) {
    p.bottom = Hull::Between({kKeel, -7.8f, -7.4f, -6.8f, -6.0f, -5.0f, -4.0f, -2.5f, -1.0f, 0.2f, 1.2f});
    p.boot = Hull::Between({1.2f, 1.9f, 2.6f});
    p.hull = Hull::Between({2.6f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, kDeckUnder});

    // Hangar openings along both sides under the flight deck, hugging the hull.
    const float spans[][2] = {{-92, -80}, {-76, -64}, {-44, -34}, {-28, -16}, {32, 44}, {48, 58}};
    for (int side : {1, -1})
        for (const auto& s : spans) {
            auto surface = [side](Vec2 q, float lift) {
                const float y = q.x, z = q.y;
                return Vec3{side * (Hull::Half(Hull::Fraction(y, z), z) + lift), y, z};
            };
            std::vector<Vec2> outline = {{s[0], 10.0f}, {s[1], 10.0f}, {s[1], 14.6f}, {s[0], 14.6f}};
            p.openings.Append(Decal(outline, {(s[0] + s[1]) / 2, 12.3f}, 3, surface, -0.05f, 0.05f));
        }
}

void BuildDeck(Parts& p) {
    // Stations along the deck: close together round the stern corners and the bow.
    std::vector<float> ys;
    for (float y = kDeckAft; y < kDeckAft + 3; y += 0.25f)
        ys.push_back(y);
    for (float y = kDeckAft + 3; y < 100; y += 2.5f)
        ys.push_back(y);
    for (float y = 100; y < kDeckFore; y += 0.5f)
        ys.push_back(y);
    std::vector<Vec2> outline;
    for (float y : ys) // starboard edge, stern to bow
        outline.push_back({DeckHalfWidth(y), y});
    outline.push_back({0, kDeckFore});
    for (auto it = ys.rbegin(); it != ys.rend(); ++it) // port edge back
        outline.push_back({-DeckHalfWidth(*it), *it});
    p.deck = Extrude(outline, kDeckUnder, kDeck, 35);
    MapPlanar(p.deck, {-kDeckHalf, kDeckAft, 0}, {0, kDeckFore - kDeckAft, 0}, {2 * kDeckHalf, 0, 0});
}

// A rounded rectangle in the x-y plane.
std::vector<Vec2> RoundRect(float x0, float y0, float x1, float y1, float r, int perCorner = 4) {
    std::vector<Vec2> out;
    const float cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r}, cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            const float a = -kPi / 2 + kPi / 2 * (float(c) + float(i) / perCorner);
            out.push_back({cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)});
        }
    return out;
}

void BuildIsland(Parts& p) {
    // Tiers, widest at the bottom; the front of each is chamfered.
    auto tier = [](float x0, float x1, float y0, float y1, float z0, float z1, float chamfer) {
        return Extrude({{x0, y0},
                        {x1, y0},
                        {x1, y1 - chamfer},
                        {x1 - chamfer * 0.6f, y1},
                        {x0 + chamfer, y1},
                        {x0, y1 - chamfer}},
                       z0, z1);
    };
    p.island.Append(tier(9.4f, 15.2f, 4.0f, 29.0f, 16.0f, 22.0f, 2.0f));
    p.island.Append(tier(9.9f, 15.3f, 9.0f, 27.5f, 22.0f, 25.2f, 1.8f));
    p.island.Append(tier(10.1f, 15.4f, 15.5f, 26.6f, 25.2f, 28.0f, 1.6f));
    p.island.Append(tier(10.9f, 14.6f, 19.0f, 25.2f, 28.0f, 29.3f, 1.0f));
    // Bridge windows: a dark band standing a hair proud of the bridge tier.
    p.windows.Append(tier(10.05f, 15.45f, 15.45f, 26.65f, 26.5f, 27.4f, 1.6f));
    p.windows.Append(tier(10.85f, 14.65f, 18.95f, 25.25f, 28.4f, 28.9f, 1.0f));
    // Lookout platforms at the front of the lower tiers, bridge wings reaching out over the
    // deck edge, a platform round the funnel, and a gun director over the bridge.
    p.island.Append(Box({10.4f, 27.0f, 21.6f}, {14.8f, 30.4f, 22.0f}));
    p.island.Append(Box({8.9f, 21.5f, 25.0f}, {16.3f, 26.2f, 25.25f}));
    p.island.Append(Box({9.6f, 2.0f, 27.6f}, {15.4f, 14.5f, 27.85f}));
    p.island.Append(Cylinder({12.75f, 22.6f, 29.3f}, {12.75f, 22.6f, 30.1f}, 1.1f, 1.1f, 16));
    p.island.Append(Box({12.0f, 21.6f, 30.1f}, {13.5f, 23.9f, 31.0f}));

    // The funnel: an oval raked aft, broad and tall, at the after end of the island.
    std::vector<Ring> rings;
    const float heights[] = {21.5f, 24.0f, 27.0f, 30.0f, 32.4f, 33.4f};
    for (float z : heights) {
        const float rake = (z - 21.5f) * 0.2f;
        const auto outline = RoundRect(10.2f, 4.4f - rake, 14.9f, 13.6f - rake, 2.2f, 5);
        Ring ring;
        for (const Vec2& q : outline)
            ring.push_back({q.x, q.y, z});
        rings.push_back(ring);
    }
    p.funnel = Loft(rings);
    {
        const float rake = (33.4f - 21.5f) * 0.2f;
        const auto outline = RoundRect(10.05f, 4.25f - rake, 15.05f, 13.75f - rake, 2.3f, 5);
        p.funnelTop = Extrude(outline, 33.0f, 33.7f, 60);
    }

    // Tripod mast over the bridge with a yard and a topmast; the radar frame faces forward.
    const Vec3 apex{12.6f, 20.0f, 40.0f};
    p.mast.Append(Tube({{11.2f, 23.6f, 29.2f}, apex}, 0.24f));
    p.mast.Append(Tube({{14.0f, 23.6f, 29.2f}, apex}, 0.24f));
    p.mast.Append(Tube({{12.6f, 14.5f, 25.0f}, apex}, 0.26f));
    p.mast.Append(Tube({apex, {12.6f, 20.0f, 47.5f}}, 0.14f));
    p.mast.Append(Tube({{9.2f, 20.0f, 38.2f}, {16.0f, 20.0f, 38.2f}}, 0.1f));
    p.mast.Append(Box({11.2f, 18.6f, 39.6f}, {14.0f, 21.4f, 40.0f})); // radar platform
    // The radar: a flat frame of bars, 5 wide and 4 high, on the mast's front.
    const float rx0 = 10.1f, rx1 = 15.1f, rz0 = 40.6f, rz1 = 44.6f, ry = 21.0f, bar = 0.14f;
    for (int i = 0; i <= 5; ++i) {
        const float x = rx0 + (rx1 - rx0) * float(i) / 5;
        p.radar.Append(Box({x - bar, ry - bar, rz0}, {x + bar, ry + bar, rz1}));
    }
    for (int i = 0; i <= 4; ++i) {
        const float z = rz0 + (rz1 - rz0) * float(i) / 4;
        p.radar.Append(
            Box({rx0 - bar, ry - bar * 0.8f, z - bar * 0.8f}, {rx1 + bar, ry + bar * 0.8f, z + bar * 0.8f}));
    }
    p.mast.Append(Tube({{12.6f, 20.2f, 40.0f}, {12.6f, 20.9f, 42.6f}}, 0.12f));
    // A pole mast abaft the funnel.
    p.mast.Append(Tube({{12.6f, 1.2f, 22.0f}, {12.6f, 0.2f, 37.0f}}, 0.16f));
    p.mast.Append(Tube({{11.0f, 0.5f, 33.0f}, {14.2f, 0.5f, 33.0f}}, 0.08f));
}

void BuildGuns(Parts& p) {
    // Twin gun houses: boxy with a sloped face, two barrels each.
    const std::vector<Vec2> house = {{-1.8f, 0}, {1.6f, 0}, {1.6f, 0.7f}, {1.0f, 2.0f}, {-1.8f, 2.0f}};
    struct Mount {
        float y;
        bool aft;
    };
    const Mount mounts[] = {{37.0f, false}, {43.5f, false}, {-3.0f, true}, {-9.5f, true}};
    for (const Mount& m : mounts) {
        const Vec3 base{11.6f, m.y, kDeck};
        p.turrets.Append(SideProfile(house, 1.5f, base, m.aft));
        const float s = m.aft ? -1.0f : 1.0f, elevation = 0.14f;
        for (float c : {-0.55f, 0.55f}) {
            const Vec3 from{base.x + s * c, base.y + s * 1.2f, kDeck + 1.15f};
            const Vec3 to = from + Vec3{0, s * std::cos(elevation), std::sin(elevation)} * 5.0f;
            p.barrels.Append(Cylinder(from, to, 0.13f, 0.1f, 10));
        }
    }

    // Galleries along both deck edges, with round gun tubs hung outboard.
    for (int side : {1, -1}) {
        const float x0 = side > 0 ? 13.4f : -15.0f, x1 = side > 0 ? 15.0f : -13.4f;
        p.galleries.Append(Box({x0, -100.0f, 15.7f}, {x1, -20.0f, 16.3f}));
        p.galleries.Append(Box({x0, 30.0f, 15.7f}, {x1, 72.0f, 16.3f}));
    }
    struct Tub {
        float x, y;
    };
    const Tub tubs[] = {{-15.2f, -96}, {-15.4f, -62}, {-15.4f, -24}, {-15.4f, 36}, {-14.8f, 66}, {-11.5f, 96},
                        {15.2f, -96},  {15.4f, -56},  {15.4f, 50},   {14.8f, 68},  {11.5f, 96}};
    for (const Tub& t : tubs) {
        p.galleries.Append(Cylinder({t.x, t.y, 14.4f}, {t.x, t.y, 16.6f}, 2.1f, 2.1f, 20));
        const float out = t.x > 0 ? 1.0f : -1.0f;
        p.guns.Append(Box({t.x - 0.7f, t.y - 0.8f, 16.6f}, {t.x + 0.7f, t.y + 0.8f, 17.5f}));
        for (float dy : {-0.45f, -0.15f, 0.15f, 0.45f}) {
            const Vec3 from{t.x, t.y + dy, 17.2f};
            const Vec3 to = from + Normalise(Vec3{out * 0.5f, 0.6f, 0.45f}) * 2.6f;
            p.guns.Append(Cylinder(from, to, 0.06f, 0.05f, 6));
        }
    }
}

// Aircraft spotted on the after deck for launch: small, simple fighters with spread wings.
void BuildAircraft(Parts& p) {
    const Vec3 spots[] = {{-6.4f, -101, 0}, {6.4f, -99, 0}, {0.0f, -91, 0},
                          {-6.4f, -83, 0},  {6.4f, -81, 0}, {0.0f, -73, 0}};
    for (const Vec3& at : spots) {
        std::vector<Ring> rings;
        const float stations[][3] = {{-4.3f, 0.06f, 0.35f},
                                     {-2.0f, 0.32f, 0.2f},
                                     {0.0f, 0.6f, 0.0f},
                                     {2.6f, 0.66f, 0.0f},
                                     {3.6f, 0.62f, 0.0f}};
        for (const auto& st : stations)
            rings.push_back(RoundSection(st[0], st[2], st[1], st[1] * 1.15f, st[1] * 1.25f, 2.0f, 10));
        Mesh plane = Loft(rings);
        plane.Append(Extrude({{-5.8f, 1.2f}, {5.8f, 1.2f}, {5.8f, 0.0f}, {0.0f, -1.2f}, {-5.8f, 0.0f}},
                             -0.45f, -0.25f));
        plane.Append(Extrude({{-2.0f, -3.3f}, {2.0f, -3.3f}, {2.0f, -4.0f}, {-2.0f, -4.2f}}, 0.2f, 0.3f));
        Mesh fin = Extrude({{-3.1f, 0.3f}, {-4.35f, 0.3f}, {-4.35f, 1.7f}, {-3.9f, 1.75f}}, -0.06f, 0.06f);
        fin.Transform([](Vec3 q) { return Vec3{q.z, q.x, q.y}; }); // the outline stands upright
        plane.Append(fin);
        plane.Translate({at.x, at.y, kDeck + 1.55f});
        p.aircraft.Append(plane);
    }
}

Rgb8 C(int r, int g, int b) {
    return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

} // namespace

Model3DS MakeCarrier() {
    Parts p;
    BuildHull(p);
    BuildDeck(p);
    BuildIsland(p);
    BuildGuns(p);
    BuildAircraft(p);
    const Rgb8 grey = C(110, 115, 120);
    Model3DS model;
    model.Add("Hull", std::move(p.hull), Paint(grey));
    model.Add("Bottom", std::move(p.bottom), Paint(C(112, 44, 38)));
    model.Add("Boot", std::move(p.boot), Paint(C(30, 30, 32)));
    // The deck's colours come from its picture; the material only lights it.
    model.Add("Deck", std::move(p.deck), {C(235, 235, 235), C(235, 235, 235), C(20, 20, 20), kDeckPicture});
    model.Add("Openings", std::move(p.openings), Paint(C(44, 47, 52)));
    model.Add("Island", std::move(p.island), Paint(grey));
    model.Add("Windows", std::move(p.windows), Paint(C(28, 34, 40), 120));
    model.Add("Funnel", std::move(p.funnel), Paint(grey));
    model.Add("FunnelTop", std::move(p.funnelTop), Paint(C(24, 24, 24)));
    model.Add("Mast", std::move(p.mast), Paint(C(78, 82, 86)));
    model.Add("Radar", std::move(p.radar), Paint(C(62, 64, 68)));
    model.Add("Turrets", std::move(p.turrets), Paint(grey));
    model.Add("Barrels", std::move(p.barrels), Paint(C(64, 66, 70)));
    model.Add("Galleries", std::move(p.galleries), Paint(grey));
    model.Add("Guns", std::move(p.guns), Paint(C(64, 66, 70)));
    model.Add("Aircraft", std::move(p.aircraft), Paint(C(84, 98, 114), 30));
    return model;
}

Image MakeDeckPicture(uint64_t seed) {
    Random random(seed, "deck");
    const int w = 2048, h = 256;
    const float mx = (kDeckFore - kDeckAft) / w, my = 2 * kDeckHalf / h; // metres per pixel
    Image image(w, h, 3);
    const uint32_t stains = random.Next(), grain = random.Next();

    // Planks run along the deck, 0.33 m wide, each of its own tone, with butt joints.
    const int plankCount = int(2 * kDeckHalf / 0.33f) + 1;
    std::vector<float> tone(plankCount * 64), joints(plankCount);
    for (float& t : tone)
        t = random.Range(-0.07f, 0.07f);
    for (float& j : joints)
        j = random.Range(0.0f, 9.0f);

    // Large soft stains vary slowly: drawn on a coarse grid and sampled smoothly.
    const int coarse = 8;
    Image stain(w / coarse + 1, h / coarse + 1, 1);
    for (int cy = 0; cy < stain.height; ++cy)
        for (int cx = 0; cx < stain.width; ++cx)
            stain.At(cx, cy)[0] =
                Fbm2(cx * coarse * mx * 0.05f, cy * coarse * my * 0.12f, kNoPeriod, 4, stains);

    Image ink(w, h, 1); // white paint coverage
    Image seams(w, h, 1);
    auto coverLine = [](float distance, float halfWidth, float pixel) {
        return std::clamp((halfWidth - std::fabs(distance)) / pixel + 0.5f, 0.0f, 1.0f);
    };
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const float y = kDeckAft + (px + 0.5f) * mx, x = -kDeckHalf + (py + 0.5f) * my;
            const float half = DeckHalfWidth(y);
            // Wood: plank tone, grain streaks along the planks, large soft stains.
            const int plank = std::clamp(int((x + kDeckHalf) / 0.33f), 0, plankCount - 1);
            const float along = y + joints[plank];
            const int piece = std::clamp(int((along + 130) / 9.0f), 0, 63);
            float v = 1 + tone[plank * 64 + piece];
            v += 0.05f * Noise2(y * 0.6f, x * 12.0f, kNoPeriod, kNoPeriod, grain);
            {
                const float sx = (px + 0.5f) / coarse, sy = (py + 0.5f) / coarse;
                const int ix = std::min(int(sx), stain.width - 2), iy = std::min(int(sy), stain.height - 2);
                const float fx = sx - ix, fy = sy - iy;
                const float top = Lerp(stain.At(ix, iy)[0], stain.At(ix + 1, iy)[0], fx);
                const float bottom = Lerp(stain.At(ix, iy + 1)[0], stain.At(ix + 1, iy + 1)[0], fx);
                v += 0.08f * Lerp(top, bottom, fy);
            }
            // Darker wear along the landing run aft and in the middle.
            v -= 0.06f * std::exp(-x * x / 30) * Smoothstep(60, -20, y);
            const float plankEdge = std::fabs(std::fmod(x + kDeckHalf, 0.33f) - 0.165f);
            const float jointEdge = std::fabs(std::fmod(along + 130, 9.0f) - 4.5f);
            float seam = std::max(Smoothstep(0.12f, 0.165f, plankEdge) * 0.5f,
                                  Smoothstep(4.45f, 4.5f, jointEdge) * 0.4f);
            // Steel: tie-down strips across the deck every 4 m, arresting wires aft.
            const float strip = std::fabs(std::fmod(y + 200, 4.0f) - 2.0f);
            seam = std::max(seam, coverLine(strip - 2.0f, 0.05f, mx) * 0.45f);
            if (y > -100 && y < -50) {
                const float wire = std::fabs(std::fmod(y + 100, 6.0f) - 3.0f) - 3.0f;
                seam = std::max(seam, coverLine(wire, 0.07f, mx) * 0.9f);
            }
            // Elevators: three squares outlined by their gaps.
            const float lifts[3] = {-62.0f, 0.0f, 62.0f};
            for (float cy : lifts) {
                const float dx = std::fabs(x), dy = std::fabs(y - cy), s = 6.5f;
                const float edge = std::max(dx, dy);
                seam = std::max(seam, coverLine(edge - s, 0.1f, mx) * 0.9f);
                if (edge < s) v *= 0.94f;
            }
            Color wood = Scale(Rgb(92, 82, 66), v);
            seams.At(px, py)[0] = seam;

            // Paint: edge lines, a dashed centreline, stripes at both deck ends.
            float paint = coverLine(std::fabs(x) - (half - 0.9f), 0.16f, my);
            const float dash = std::fmod(y + 300, 10.0f);
            if (y > -104 && y < 104)
                paint = std::max(paint, coverLine(x, 0.18f, my) * Smoothstep(0, 0.2f, dash) *
                                            Smoothstep(6.2f, 6.0f, dash));
            for (float end : {-108.5f, -110.5f})
                paint = std::max(paint,
                                 coverLine(y - end, 0.35f, mx) * (std::fabs(x) < half - 1.6f ? 1.0f : 0.0f));
            ink.At(px, py)[0] = paint;

            // Outside the deck and on its rim: the steel of the deck edge.
            const float rim = Smoothstep(half - 0.3f, half - 0.15f, std::fabs(x));
            image.Set(px, py, Mix(wood, Rgb(70, 72, 74), rim));
        }

    // The ship's number near the bow, read by a pilot coming in over the stern: the digits
    // stand with their tops towards the bow.
    Lettering font("DejaVu Sans:bold");
    const float height = 11.0f / mx; // 11 m tall
    font.SetSize(height * 1.15f, height * 1.15f);
    const std::string number = "18";
    const float advance = font.Measure(number);
    const int gw = int(advance) + 8, gh = int(height * 1.6f);
    Image glyphs(gw, gh, 1);
    font.Draw(glyphs, number, 4, gh * 0.82f);
    // Ink bounds, to centre the number.
    int x0 = gw, x1 = 0, y0 = gh, y1 = 0;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            if (glyphs.At(x, y)[0] > 0.5f)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    const float centreY = 84.0f; // metres forward of amidships
    const float cx = (centreY - kDeckAft) / mx, cy = h / 2.0f;
    // Deck pixel (px, py): the glyph's x runs across the deck (down the picture), its up
    // points to the bow (right in the picture). Glyph pixels are sized in metres along
    // the deck, so they are stretched across by mx / my.
    const float gx0 = (x0 + x1 + 1) / 2.0f, gy0 = (y0 + y1 + 1) / 2.0f;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const float gx = gx0 + (py + 0.5f - cy) * my / mx, gy = gy0 - (px + 0.5f - cx);
            if (gx < 0 || gy < 0 || gx >= gw - 1 || gy >= gh - 1) continue;
            const float c = glyphs.Sample(gx, gy, false).r;
            ink.At(px, py)[0] = std::max(ink.At(px, py)[0], c);
        }

    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            Color c = image.Get(px, py);
            c = Mix(c, Scale(c, 0.55f), seams.At(px, py)[0]);
            // Paint is worn: a little of the wood shows through.
            const float paint = ink.At(px, py)[0];
            if (paint > 0) {
                const float wear = 0.82f + 0.12f * Fbm2(px * 0.2f, py * 0.2f, kNoPeriod, 2, grain + 7);
                c = Mix(c, Rgb(228, 226, 216), paint * wear);
            }
            image.Set(px, py, c);
        }
    return image;
}

} // namespace datagen
