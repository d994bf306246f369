// models_test.cpp — the archive's models read by the program's own 3DS reader on a
// headless OpenGL context: each loads with its objects, each object has a material of its
// own with the intended colours (the deck its picture), every part is closed with its
// triangles facing outwards, and size, place and orientation are what the scenes expect.
// Also: a box from the generator's writer keeps its hard edges through the reader's
// smoothing. Needs OpenGL (GLTestContext), the archive in BW_RUN_DIR and the generator
// library.
#include "data/DR3DSReader.h"
#include "data/DRZipFile.h"
#include "render/DR3DSModel.h"
#include "render/GLMesh.h"
#include "render/GLObjects.h"
#include "tools/datagen/Model3DS.h"
#include "tools/datagen/Modelling.h"

#include "support/GLTestContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string ArchivePath() {
    const char* dir = std::getenv("BW_RUN_DIR");
    return std::string(dir ? dir : ".") + "/Brakewater!.dat";
}

struct Rgb {
    int r, g, b;
};

struct Expected {
    const char* name;
    std::optional<Rgb> colour; // the paint the model sheet asks for, where it names one
    bool textured = false;
};

struct ModelCase {
    const char* entry;
    std::vector<Expected> objects;
};

const Rgb kShipGrey{110, 115, 120}, kZeroGreen{170, 170, 140}, kBlueGrey{105, 120, 135},
    kLightGrey{190, 190, 190};

const ModelCase kModels[] = {
    {"carrier.3ds",
     {{"Hull", kShipGrey},
      {"Bottom", {}},
      {"Boot", {}},
      {"Deck", {}, true},
      {"Openings", {}},
      {"Island", kShipGrey},
      {"Windows", {}},
      {"Funnel", kShipGrey},
      {"FunnelTop", {}},
      {"Mast", {}},
      {"Radar", {}},
      {"Turrets", kShipGrey},
      {"Barrels", {}},
      {"Galleries", kShipGrey},
      {"Guns", {}},
      {"Aircraft", {}}}},
    {"zero.3ds",
     {{"Fuselage", kZeroGreen},
      {"Cowling", Rgb{25, 25, 25}},
      {"Engine", {}},
      {"Spinner", {}},
      {"Propeller", {}},
      {"Wing", kZeroGreen},
      {"Tailplane", kZeroGreen},
      {"Fin", kZeroGreen},
      {"Canopy", {}},
      {"Frames", {}},
      {"Guns", {}},
      {"Tank", kZeroGreen},
      {"Hinomaru", Rgb{190, 30, 30}}}},
    {"wildcat.3ds",
     {{"FuselageTop", kBlueGrey},
      {"FuselageBottom", kLightGrey},
      {"Engine", {}},
      {"Hub", {}},
      {"Propeller", {}},
      {"PropTips", {}},
      {"WingTop", kBlueGrey},
      {"WingBottom", kLightGrey},
      {"TailplaneTop", kBlueGrey},
      {"TailplaneBottom", kLightGrey},
      {"Fin", kBlueGrey},
      {"Canopy", {}},
      {"Frames", {}},
      {"Guns", {}},
      {"Discs", {}},
      {"Stars", Rgb{240, 240, 240}},
      {"Wheels", {}},
      {"WheelHubs", {}}}},
};

// Object names in file order, read with the program's own chunk walker.
std::vector<std::string> ObjectNames(DRZipFile& archive, const char* entry) {
    std::vector<std::string> names;
    if (!archive.OpenEntry(entry)) return names;
    DR3DSReader reader(&archive);
    if (reader.ReadChunkHeader(reader.size) == DR3DSReader::kMain) {
        const uint32_t mainEnd = reader.chunkEnd;
        while (reader.position < mainEnd) {
            const uint16_t id = reader.ReadChunkHeader(mainEnd);
            const uint32_t end = reader.chunkEnd;
            if (id != DR3DSReader::kEditor) {
                reader.SkipChunk();
                continue;
            }
            while (reader.position < end) {
                if (reader.ReadChunkHeader(end) == DR3DSReader::kObject) {
                    char name[DR3DSReader::kNameSize];
                    reader.ReadString(name);
                    names.push_back(name);
                }
                reader.SkipChunk();
            }
        }
    }
    archive.CloseEntry(true);
    return names;
}

std::vector<GLMesh*> Meshes(GLObjects& model) {
    std::vector<GLMesh*> meshes;
    for (GLObject* member = model.First(); member; member = model.Next())
        meshes.push_back(dynamic_cast<GLMesh*>(member));
    return meshes;
}

struct Bounds {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    void Add(const GLShape& shape) {
        for (int i = 0; i < shape.vertices->count; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], shape.vertices->positions[3 * i + k]);
                hi[k] = std::max(hi[k], shape.vertices->positions[3 * i + k]);
            }
    }
    float Size(int k) const { return hi[k] - lo[k]; }
    float Middle(int k) const { return (hi[k] + lo[k]) / 2; }
};

Bounds Of(const std::vector<GLMesh*>& meshes) {
    Bounds b;
    for (GLMesh* m : meshes)
        b.Add(*m->shape);
    return b;
}

// A connected part of a mesh (positions closer than a millimetre taken as one: the writer
// moves the sides of a crease apart by a hair), with its enclosed volume and the directed
// edges left without a partner running the other way (none for a closed surface).
struct Part {
    double volume = 0;
    int unpaired = 0;
    int triangles = 0;
};

// Union-find over indices.
struct Groups {
    explicit Groups(size_t n) : parent(n) {
        for (size_t i = 0; i < n; ++i)
            parent[i] = int(i);
    }
    int Find(int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }
    void Unite(int a, int b) { parent[size_t(Find(a))] = Find(b); }
    std::vector<int> parent;
};

std::vector<Part> Parts(const GLShape& shape) {
    const int n = shape.vertices->count;
    const float* p = shape.vertices->positions;
    // Weld: a grid of millimetre cells, each vertex checked against its neighbours.
    Groups weld{size_t(n)};
    const float cell = 1e-3f;
    auto key = [](long x, long y, long z) { return (x * 73856093L) ^ (y * 19349663L) ^ (z * 83492791L); };
    std::unordered_multimap<long, int> grid;
    for (int i = 0; i < n; ++i) {
        const long cx = std::lround(p[3 * i] / cell), cy = std::lround(p[3 * i + 1] / cell),
                   cz = std::lround(p[3 * i + 2] / cell);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    auto range = grid.equal_range(key(cx + dx, cy + dy, cz + dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        const int j = it->second;
                        const float ex = p[3 * i] - p[3 * j], ey = p[3 * i + 1] - p[3 * j + 1],
                                    ez = p[3 * i + 2] - p[3 * j + 2];
                        if (ex * ex + ey * ey + ez * ez <= cell * cell) weld.Unite(i, j);
                    }
                }
        grid.emplace(key(cx, cy, cz), i);
    }
    // Triangles join their welded corners into parts.
    const GLTriangles& t = *shape.triangles;
    Groups part{size_t(n)};
    for (int k = 0; k < 3 * t.count; k += 3) {
        part.Unite(weld.Find(t.indices[k]), weld.Find(t.indices[k + 1]));
        part.Unite(weld.Find(t.indices[k]), weld.Find(t.indices[k + 2]));
    }
    std::map<int, Part> parts;
    std::map<int, std::map<std::pair<int, int>, int>> edges; // per part: a→b counts +1, b→a −1
    for (int k = 0; k < 3 * t.count; k += 3) {
        const uint16_t* v = t.indices + k;
        const int w[3] = {weld.Find(v[0]), weld.Find(v[1]), weld.Find(v[2])};
        const int root = part.Find(w[0]);
        Part& into = parts[root];
        const float *a = p + 3 * v[0], *b = p + 3 * v[1], *d = p + 3 * v[2];
        into.volume += (double(a[0]) * (double(b[1]) * d[2] - double(b[2]) * d[1]) +
                        double(a[1]) * (double(b[2]) * d[0] - double(b[0]) * d[2]) +
                        double(a[2]) * (double(b[0]) * d[1] - double(b[1]) * d[0])) /
                       6;
        ++into.triangles;
        for (int i = 0; i < 3; ++i) {
            const int from = w[i], to = w[(i + 1) % 3];
            if (from == to) continue;
            edges[root][{std::min(from, to), std::max(from, to)}] += from < to ? 1 : -1;
        }
    }
    std::vector<Part> out;
    for (auto& [root, into] : parts) {
        for (const auto& [edge, count] : edges[root])
            into.unpaired += std::abs(count);
        out.push_back(into);
    }
    return out;
}

class ModelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        archive = std::make_unique<DRZipFile>(ArchivePath().c_str());
    }

    std::unique_ptr<GLObjects> Load(const char* entry) {
        return std::unique_ptr<GLObjects>(LoadModel(*archive, entry, 0));
    }

    GLTestContext gl;
    std::unique_ptr<DRZipFile> archive;
};

} // namespace

TEST_F(ModelsTest, EachObjectHasAMaterialOfItsOwnInItsIntendedColours) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.entry);
        std::unique_ptr<GLObjects> model = Load(c.entry);
        ASSERT_NE(model, nullptr);
        const std::vector<GLMesh*> meshes = Meshes(*model);
        const std::vector<std::string> names = ObjectNames(*archive, c.entry);
        ASSERT_EQ(names.size(), c.objects.size());
        ASSERT_EQ(meshes.size(), c.objects.size());
        for (size_t i = 0; i < meshes.size(); ++i) {
            const Expected& e = c.objects[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(names[i], e.name);
            ASSERT_NE(meshes[i], nullptr);
            EXPECT_TRUE(meshes[i]->active);
            EXPECT_GT(meshes[i]->shape->triangles->count, 0);
            const GLMaterial& m = *meshes[i]->material;
            EXPECT_EQ(meshes[i]->material->refCount, 1);
            // The material block reached this object: no colour is left at its default.
            EXPECT_NE(m.ambient.r, 0.2f);
            EXPECT_NE(m.diffuse.r, 0.8f);
            EXPECT_EQ(m.texture != nullptr, e.textured);
            if (e.colour) {
                EXPECT_NEAR(m.diffuse.r * 255, e.colour->r, 12);
                EXPECT_NEAR(m.diffuse.g * 255, e.colour->g, 12);
                EXPECT_NEAR(m.diffuse.b * 255, e.colour->b, 12);
                // Shade darker than light, never brighter.
                EXPECT_LE(m.ambient.r, m.diffuse.r);
            }
        }
    }
}

TEST_F(ModelsTest, EveryPartIsClosedWithItsTrianglesFacingOutwards) {
    for (const ModelCase& c : kModels) {
        std::unique_ptr<GLObjects> model = Load(c.entry);
        ASSERT_NE(model, nullptr);
        const std::vector<GLMesh*> meshes = Meshes(*model);
        ASSERT_EQ(meshes.size(), c.objects.size());
        for (size_t i = 0; i < meshes.size(); ++i) {
            int k = 0;
            for (const Part& part : Parts(*meshes[i]->shape)) {
                SCOPED_TRACE(std::string(c.entry) + " " + c.objects[i].name + " part " + std::to_string(k++));
                EXPECT_EQ(part.unpaired, 0);
                EXPECT_GT(part.volume, 0.0);
            }
        }
    }
}

TEST_F(ModelsTest, SizePlaceAndOrientationAreWhatTheScenesExpect) {
    // x: starboard or right wing, y: bow or nose, z: top.
    std::unique_ptr<GLObjects> carrier = Load("carrier.3ds");
    ASSERT_NE(carrier, nullptr);
    const std::vector<GLMesh*> ship = Meshes(*carrier);
    ASSERT_EQ(ship.size(), kModels[0].objects.size());
    const Bounds all = Of(ship), hull = Of({ship[0], ship[1], ship[2]}), deck = Of({ship[3]}),
                 island = Of({ship[5]}), boot = Of({ship[2]});
    EXPECT_NEAR(all.Size(1), 230, 8);
    EXPECT_NEAR(deck.Size(0), 28, 2);
    EXPECT_NEAR(hull.lo[2], -8, 0.3);    // the keel
    EXPECT_NEAR(boot.Middle(2), 2, 0.5); // the waterline
    EXPECT_NEAR(deck.hi[2], 17, 0.5);    // 15 above the sea
    EXPECT_GT(deck.hi[1], hull.hi[1]);   // the deck overhangs the bow
    EXPECT_LT(deck.lo[1], hull.lo[1]);   // and the stern
    EXPECT_GT(island.lo[0], 6);          // the island on the starboard edge
    EXPECT_NEAR(island.hi[2] - deck.hi[2], 12, 2.5);
    EXPECT_NEAR(island.Middle(1), 15, 12);  // just forward of amidships
    EXPECT_LT(std::fabs(all.Middle(0)), 3); // origin near the middle
    EXPECT_LT(std::fabs(all.Middle(1)), 5);
    EXPECT_LT(carrier->radius, 125);
    EXPECT_GT(carrier->radius, 114);
    // The bow is pointed, the stern square: the hull narrows towards +y only.
    auto halfBeamNear = [&](float y) {
        float widest = 0;
        const GLVertices& v = *ship[0]->shape->vertices;
        for (int i = 0; i < v.count; ++i)
            if (std::fabs(v.positions[3 * i + 1] - y) < 3)
                widest = std::max(widest, std::fabs(v.positions[3 * i]));
        return widest;
    };
    EXPECT_LT(halfBeamNear(hull.hi[1] - 3), 6);
    EXPECT_GT(halfBeamNear(hull.lo[1] + 3), 9);

    struct Fighter {
        const char* entry;
        float length, span;
        size_t spinner, fin, canopy, fuselage;
    };
    const Fighter fighters[] = {{"zero.3ds", 9.06f, 12.0f, 3, 7, 8, 0},
                                {"wildcat.3ds", 8.76f, 11.58f, 3, 10, 11, 0}};
    for (const Fighter& f : fighters) {
        SCOPED_TRACE(f.entry);
        std::unique_ptr<GLObjects> plane = Load(f.entry);
        ASSERT_NE(plane, nullptr);
        const std::vector<GLMesh*> meshes = Meshes(*plane);
        const Bounds b = Of(meshes), spinner = Of({meshes[f.spinner]}), fin = Of({meshes[f.fin]}),
                     canopy = Of({meshes[f.canopy]}), body = Of({meshes[f.fuselage]});
        EXPECT_NEAR(b.Size(1), f.length, 0.2);
        EXPECT_NEAR(b.Size(0), f.span, 0.2);
        EXPECT_GT(b.Size(2), 2.3);
        EXPECT_LT(b.Size(2), 3.2);
        EXPECT_NEAR(b.Middle(0), 0, 0.05); // symmetric
        EXPECT_LT(std::fabs(b.Middle(1)), 0.5);
        EXPECT_LT(std::fabs(b.Middle(2)), 0.8);
        EXPECT_NEAR(spinner.hi[1], b.hi[1], 1e-3);  // nose along +y
        EXPECT_LT(fin.Middle(1), -2.5);             // the fin at the tail
        EXPECT_GT(fin.hi[2], body.hi[2] + 0.8);     // standing up
        EXPECT_GT(canopy.hi[2], body.hi[2] + 0.25); // the canopy on top
        EXPECT_GT(plane->radius, 0.5f * f.span);
        EXPECT_LT(plane->radius, 0.5f * std::hypot(f.span, f.length) + 0.5f);
    }
}

TEST_F(ModelsTest, WildcatStarsAreOnTheLeftWingAboveAndTheRightWingBelow) {
    std::unique_ptr<GLObjects> plane = Load("wildcat.3ds");
    ASSERT_NE(plane, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(*plane);
    ASSERT_EQ(meshes.size(), kModels[2].objects.size());
    // Mean height of the vertices out on each wing (|x| > 2), left and right.
    auto meanHeights = [](std::initializer_list<const GLVertices*> parts, double& left, double& right) {
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (const GLVertices* v : parts)
            for (int i = 0; i < v->count; ++i) {
                const float x = v->positions[3 * i], z = v->positions[3 * i + 2];
                if (std::fabs(x) < 2) continue;
                sum[x > 0] += z;
                ++count[x > 0];
            }
        left = count[0] ? sum[0] / count[0] : NAN;
        right = count[1] ? sum[1] / count[1] : NAN;
    };
    double starLeft, starRight, wingLeft, wingRight;
    meanHeights({meshes[15]->shape->vertices}, starLeft, starRight);
    meanHeights({meshes[6]->shape->vertices, meshes[7]->shape->vertices}, wingLeft, wingRight);
    EXPECT_GT(starLeft, wingLeft + 0.03);
    EXPECT_LT(starRight, wingRight - 0.03);
}

TEST_F(ModelsTest, DeckPictureIsDarkWoodWithWhiteMarkings) {
    std::unique_ptr<DRImage> deck(archive->LoadImage("deck.jpg"));
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->width, 2048);
    EXPECT_EQ(deck->height, 256);
    ASSERT_FALSE(deck->isGrey);
    // Along a line a quarter of the way across (between the centreline and the edge):
    // mostly wood, around the sheet's stained brown.
    double sum[3] = {0, 0, 0};
    int count = 0, white = 0;
    for (int x = 100; x < 1948; ++x) {
        const unsigned char* p = deck->pixels + (size_t(64) * deck->width + x) * 3;
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
        ++count;
    }
    EXPECT_NEAR(sum[0] / count, 90, 15);
    EXPECT_NEAR(sum[1] / count, 80, 15);
    EXPECT_NEAR(sum[2] / count, 65, 15);
    EXPECT_GT(sum[0], sum[2]);
    // The centreline and the number are white paint.
    for (int x = 0; x < deck->width; ++x) {
        const unsigned char* p = deck->pixels + (size_t(128) * deck->width + x) * 3;
        white += p[0] > 180 && p[1] > 180 && p[2] > 170;
    }
    EXPECT_GT(white, 400);
}

// A box written by the generator and read by the program: twenty-four corners, each with
// the normal of its own face, so the box keeps its edges although the reader smooths
// normals over equal positions.
TEST(GeneratedModel, HardEdgesSurviveTheReadersSmoothing) {
    GLTestContext gl;
    ASSERT_TRUE(gl.Valid()) << gl.Error();
    datagen::Model3DS writer;
    writer.Add("Box", datagen::Box({-1, -2, -3}, {1, 2, 3}), datagen::Paint({200, 100, 50}));
    const std::vector<uint8_t> bytes = writer.Bytes();
    DRZipFile archive(nullptr);
    archive.entryData = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(archive.entryData, bytes.data(), bytes.size());
    archive.entrySize = static_cast<int>(bytes.size());
    DR3DSReader reader(&archive);
    std::unique_ptr<GLObjects> model(ReadModel(reader, false));
    std::free(archive.entryData);
    ASSERT_NE(model, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(*model);
    ASSERT_EQ(meshes.size(), 1u);
    const GLShape& shape = *meshes[0]->shape;
    EXPECT_EQ(shape.triangles->count, 12);
    EXPECT_EQ(shape.vertices->count, 24);
    EXPECT_NEAR(meshes[0]->material->diffuse.g, 100 / 255.0f, 1e-6);
    for (int i = 0; i < shape.vertices->count; ++i) {
        const float* n = shape.vertices->normals + 3 * i;
        const float* p = shape.vertices->positions + 3 * i;
        const float half[3] = {1, 2, 3};
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(n[k]) > std::fabs(n[axis])) axis = k;
        EXPECT_NEAR(std::fabs(n[axis]), 1.0f, 1e-5f) << "corner " << i;
        // The face it belongs to lies on that side of the box, a hair inside at most.
        EXPECT_NEAR(p[axis] * n[axis], half[axis], 1e-3f) << "corner " << i;
    }
    const std::vector<Part> parts = Parts(shape);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].unpaired, 0);
    EXPECT_NEAR(parts[0].volume, 2 * 4 * 6, 0.05);
}
