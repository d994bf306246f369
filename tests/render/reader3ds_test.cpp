// reader3ds_test.cpp — 3DS fixture files read into mesh groups on a headless OpenGL
// context: the chunk table, materials matched to objects by position, texture maps
// through the archive, skipped chunks, and broken files that must load what they can
// without reading outside the entry. Needs OpenGL (GLTestContext), the chunk writer
// and the zip fixtures.
#include "data/DR3DSReader.h"
#include "data/DRZipFile.h"
#include "render/DR3DSModel.h"
#include "render/GLCamera.h"
#include "render/GLMesh.h"
#include "render/GLObjects.h"

#include "WorldTestSupport.h"
#include "support/Chunks3DS.h"
#include "support/GLTestContext.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace chunks3ds;

namespace {

// Gives each test its own OpenGL context and two helpers: Read turns bytes in memory into a model
// without a zip file on disk, and Meshes lists that model's members in file order. Most tests
// build a file from nested chunk strings, pass it through Read and check the meshes; the texture
// tests write a real archive and call LoadModel instead. Models are locals of the test bodies, so
// they are destroyed while the fixture's context still exists.
class Reader3DSTest : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no test calls OpenGL without a
    // context.
    void SetUp() override { ASSERT_TRUE(gl.Valid()) << gl.Error(); }

    // The model read from bytes held in an exact-size allocation, so that any read
    // past the entry shows under the address sanitizer.
    std::unique_ptr<GLObjects> Read(const std::string& bytes, bool bumped = false) {
        DRZipFile archive(nullptr);
        // malloc(0) may return null, so an empty file still gets one byte; entrySize stays 0, and
        // the reader sees an empty entry rather than a missing one.
        archive.entryData = static_cast<unsigned char*>(std::malloc(bytes.size() ? bytes.size() : 1));
        if (!bytes.empty()) std::memcpy(archive.entryData, bytes.data(), bytes.size());
        archive.entrySize = static_cast<int>(bytes.size());
        DR3DSReader reader(&archive);
        std::unique_ptr<GLObjects> model(ReadModel(reader, bumped));
        // Freed only once ReadModel has returned, and before the caller looks at the model: the
        // meshes must hold copies of their data, not pointers into the entry.
        std::free(archive.entryData);
        return model;
    }

    // A member that is not a GLMesh is kept as a null entry, so an index in the result is also the
    // object's position in the file. Next takes no argument, so the walk's place is not held in
    // this loop; do not start a second walk of the same group inside it.
    static std::vector<GLMesh*> Meshes(GLObjects* model) {
        std::vector<GLMesh*> meshes;
        for (GLObject* member = model->First(); member; member = model->Next())
            meshes.push_back(dynamic_cast<GLMesh*>(member));
        return meshes;
    }

    GLTestContext gl;
};

// Alpha is expected to be 1 in all cases, since the colour chunks built here carry red, green and
// blue only.
void ExpectColour(const GLColor& colour, float r, float g, float b) {
    EXPECT_FLOAT_EQ(colour.r, r);
    EXPECT_FLOAT_EQ(colour.g, g);
    EXPECT_FLOAT_EQ(colour.b, b);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST_F(Reader3DSTest, OnlyAMainChunkStartsAModel) {
    // A complete editor chunk, but not wrapped in 0x4D4D: the outermost id alone decides between
    // null and a model.
    EXPECT_EQ(Read(Chunk(0x3D3D, Triangle("a", "m"))), nullptr);
    EXPECT_EQ(Read(""), nullptr);
    // The length 4 is passed explicitly because the literal contains a zero byte. The bytes are
    // the id 0x4D4D and half of the length field, where a header needs 2 + 4 = 6.
    EXPECT_EQ(Read(std::string("\x4D\x4D\x06\x00", 4)), nullptr); // shorter than a header
    // A main chunk with nothing in it is still a model: a group without members, not null.
    auto empty = Read(Chunk(0x4D4D, ""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->First(), nullptr);
}

TEST_F(Reader3DSTest, MaterialsReachTheirObjectsByPosition) {
    // Blocks in the other order than the objects; a third object shares "red".
    const std::string file =
        Model(Triangle("A", "red", 1.0f) + Triangle("B", "blue", 2.0f) + Triangle("C", "red", 3.0f) +
              Material("blue",
                       Colour(0xA010, 0, 0, 51) + Colour(0xA020, 0, 0, 255) + Colour(0xA030, 255, 255, 255)) +
              Material("red", Colour(0xA020, 255, 128, 0)) + Material("nobody", Colour(0xA020, 1, 2, 3)));
    auto model = Read(file);
    ASSERT_NE(model, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(model.get());
    ASSERT_EQ(meshes.size(), 3u);
    for (GLMesh* mesh : meshes) {
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->active);
        EXPECT_EQ(mesh->material->refCount, 1); // a material of its own
    }
    ExpectColour(meshes[0]->material->diffuse, 1.0f, 128 / 255.0f, 0.0f);
    // "red" has no 0xA010 chunk, so its ambient stays at the default 0.2 grey, even though its
    // diffuse was replaced.
    ExpectColour(meshes[0]->material->ambient, 0.2f, 0.2f, 0.2f);
    // The byte 51 becomes 51 / 255 = 0.2, in blue only; red and green drop from the default 0.2 to
    // 0, which shows that the block was applied.
    ExpectColour(meshes[1]->material->ambient, 0.0f, 0.0f, 0.2f);
    ExpectColour(meshes[1]->material->diffuse, 0.0f, 0.0f, 1.0f);
    ExpectColour(meshes[1]->material->specular, 1.0f, 1.0f, 1.0f);
    // The second user of "red" keeps the default material.
    ExpectColour(meshes[2]->material->diffuse, 0.8f, 0.8f, 0.8f);
    // Positions as stored; the group's radius is the largest mesh's.
    EXPECT_FLOAT_EQ(meshes[1]->radius, 2.0f);
    // The largest of the three radii 1, 2 and 3.
    EXPECT_FLOAT_EQ(model->radius, 3.0f);
    EXPECT_EQ(meshes[0]->shape->triangles->count, 1);
}

// Exporters store a colour as bytes (0x0011) or floats (0x0010), often followed by a
// gamma-corrected copy (0x0012, 0x0013); anything but the first two is skipped whole,
// and the chunks after the colour are read as before.
TEST_F(Reader3DSTest, ColoursAreReadByTheirKind) {
    const std::string bytes = std::string{'\x40', '\x20', '\x10'};
    // Expected ambient for each case. Floats are clamped to 0..1, so -1 gives 0 and 2 gives 1. In
    // the third case the gamma bytes 0xFF would turn the colour white if they were not skipped.
    // The last two cases yield no usable colour, the final one because it holds two floats instead
    // of three, and keep the default 0.2.
    const struct {
        const char* what;
        std::string ambient;
        float r, g, b;
    } cases[] = {
        {"floats", FloatColour(0xA010, 0.25f, 0.5f, 1.0f), 0.25f, 0.5f, 1.0f},
        {"floats out of range", FloatColour(0xA010, -1.0f, 2.0f, 0.5f), 0.0f, 1.0f, 0.5f},
        {"bytes, then gamma bytes", Chunk(0xA010, Chunk(0x0011, bytes) + Chunk(0x0012, "\xFF\xFF\xFF")),
         0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f},
        {"a percentage, then floats",
         Chunk(0xA010, Chunk(0x0030, Word(50)) + Chunk(0x0010, Floats({0.5f, 0.5f, 0.5f}))), 0.5f, 0.5f,
         0.5f},
        {"gamma floats only", Chunk(0xA010, Chunk(0x0013, Floats({1, 1, 1}))), 0.2f, 0.2f, 0.2f},
        {"a colour cut short", Chunk(0xA010, Chunk(0x0010, Floats({1, 1}))), 0.2f, 0.2f, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The diffuse chunk comes straight after the ambient one under test. It reads as green
        // only if the reader left the ambient chunk exactly at its end, whatever was inside.
        auto model = Read(Model(Triangle("A", "m") + Material("m", c.ambient + Colour(0xA020, 0, 255, 0))));
        ASSERT_NE(model, nullptr);
        const GLMaterial& material = *Meshes(model.get())[0]->material;
        ExpectColour(material.ambient, c.r, c.g, c.b);
        ExpectColour(material.diffuse, 0.0f, 1.0f, 0.0f);
    }
}

// Some ten megabytes that pack into a small archive entry: sixteen thousand objects,
// and a million material names that match none of them. Each name is one look-up;
// walking the objects for each of them took hours.
TEST_F(Reader3DSTest, ManyObjectsAndMaterialNamesLoadInOnePass) {
    // No time limit is asserted: a look-up that walks all objects for each name shows only as a
    // test that hardly ends.
    constexpr int kObjects = 16384, kNames = 1000000;
    std::string editor;
    // No vertices and no faces keep the object small, yet it still counts as a mesh and carries a
    // face-material name.
    const std::string object = Object("o", Faces({}, FaceMaterial("m")));
    for (int i = 0; i < kObjects; ++i)
        editor += object;
    std::string block;
    const std::string unknown = Chunk(0xA000, Name("x"));
    for (int i = 0; i < kNames; ++i)
        block += unknown;
    // All names sit in one material block, with the only matching one last. The colour after it
    // must go to that name, not to any of the million before it.
    editor += Chunk(0xAFFF, block + Chunk(0xA000, Name("m")) + Colour(0xA020, 0, 255, 0));
    auto model = Read(Model(editor));
    ASSERT_NE(model, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(model.get());
    ASSERT_EQ(meshes.size(), size_t(kObjects));
    ExpectColour(meshes[0]->material->diffuse, 0, 1, 0);
    ExpectColour(meshes[1]->material->diffuse, 0.8f, 0.8f, 0.8f); // the name is the first one's
}

TEST_F(Reader3DSTest, LightsCamerasAndUnusedChunksAreSkipped) {
    const std::vector<Vertex> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<Face> faces = {{0, 1, 2}, {0, 2, 3}};
    const std::string plain = Vertices(quad) + Faces(faces, FaceMaterial("m", 2));
    // Smoothing groups (0x4150) and a local axis (0x4160) that would turn the model.
    const std::string extras = Vertices(quad) + Chunk(0x4160, Floats({0, 0, 1, 0, 1, 0, 1, 0, 0, 5, 5, 5})) +
                               Faces(faces, FaceMaterial("m", 2) + Chunk(0x4150, std::string(8, '\x01')));
    const std::string light = Chunk(0x4000, Name("Sun") + Chunk(0x4600, Floats({1, 2, 3})));
    const std::string camera = Chunk(0x4000, Name("Cam") + Chunk(0x4700, Floats({1, 2, 3, 4, 5, 6, 0, 45})));
    const std::string keyframes = Chunk(0xB000, Chunk(0xB002, Chunk(0xB010, Name("A") + Word(0))));
    // Unused chunks stand before the editor chunk, inside it and after it, so skipping is tried at
    // each place.
    auto model = Read(Chunk(
        0x4D4D, Chunk(0x0002, Word(3)) +
                    Chunk(0x3D3D, Object("A", plain) + light + Object("B", extras) + camera) + keyframes));
    ASSERT_NE(model, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(model.get());
    ASSERT_EQ(meshes.size(), 4u);
    // The light and the camera are 0x4000 objects without a 0x4100 mesh. They still take a place
    // in the group, as empty meshes at 1 and 3, which keeps later objects at their file positions.
    for (int empty : {1, 3}) {
        EXPECT_EQ(meshes[empty]->shape->vertices->count, 0);
        EXPECT_EQ(meshes[empty]->shape->triangles->count, 0);
        EXPECT_EQ(meshes[empty]->radius, 0.0f);
    }
    const GLVertices& a = *meshes[0]->shape->vertices;
    const GLVertices& b = *meshes[2]->shape->vertices;
    ASSERT_EQ(b.count, 4);
    // Compared bit by bit, 4 vertices × 3 floats = 12: a local axis applied and then undone with
    // rounding would fail too.
    EXPECT_EQ(std::memcmp(a.positions, b.positions, sizeof(float) * 12), 0);
    EXPECT_EQ(std::memcmp(a.normals, b.normals, sizeof(float) * 12), 0);
    // The quad lies in the plane z = 0 and runs counter-clockwise seen from +z, so its normal is
    // (0, 0, 1).
    EXPECT_FLOAT_EQ(b.normals[2], 1.0f);
}

TEST_F(Reader3DSTest, TextureMapsLoadThroughTheArchive) {
    TempDir dir;
    // 4 × 4 pixels of three bytes each make the 48 bytes.
    const std::string deck = EncodePng(PngPicture(4, 4, 2, 8, std::vector<unsigned char>(48, 200)));
    const std::string file =
        Model(Triangle("Deck", "deck") + Triangle("Hull", "hull") + Triangle("Mast", "mast") +
              Material("deck", FloatColour(0xA010, 0.5f, 0.25f, 1.0f) + Colour(0xA020, 10, 20, 30) +
                                   TextureMap("deck.png")) +
              Material("hull", TextureMap("missing.png")) + Material("mast", TextureMap("mast.tga")));
    ASSERT_TRUE(WriteZip(dir.Path("data.zip"), {{"ship.3ds", file}, {"deck.png", deck}}));
    DRZipFile archive(dir.Path("data.zip").c_str());

    // The entry is stored as "ship.3ds"; asking in capitals checks that the look-up ignores case.
    std::unique_ptr<GLObjects> model(LoadModel(archive, "SHIP.3DS", 0));
    ASSERT_NE(model, nullptr);
    // LoadModel must give the entry back, although loading the textures read other entries from
    // the same archive in between.
    EXPECT_EQ(archive.entryData, nullptr);
    EXPECT_EQ(archive.entrySize, 0);
    const std::vector<GLMesh*> meshes = Meshes(model.get());
    ASSERT_EQ(meshes.size(), 3u);
    ASSERT_NE(meshes[0]->material->texture, nullptr);
    EXPECT_TRUE(glIsTexture(meshes[0]->material->texture->name));
    // One hold only, the material's: the loader keeps none, so the texture goes when the model
    // does.
    EXPECT_EQ(meshes[0]->material->texture->refCount, 1);
    ExpectColour(meshes[0]->material->ambient, 0.5f, 0.25f, 1.0f);
    ExpectColour(meshes[0]->material->diffuse, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f);
    EXPECT_EQ(meshes[1]->material->texture, nullptr); // not in the archive
    EXPECT_EQ(meshes[2]->material->texture, nullptr); // no decoder for the name

    // The archive stays usable: a missing model, then a picture.
    EXPECT_EQ(LoadModel(archive, "none.3ds", 0), nullptr);
    std::unique_ptr<DRImage> picture(archive.LoadImage("deck.png"));
    EXPECT_NE(picture, nullptr);
}

// A textured quad from an archive drawn as the world draws a model: the file's texture
// coordinates and picture reach the screen.
TEST_F(Reader3DSTest, LoadedModelDrawsWithItsTexture) {
    TempDir dir;
    std::vector<unsigned char> rgb;
    // The left half is red and the right half green. All rows are alike, so the picture tells left
    // from right but not top from bottom.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rgb.insert(rgb.end(), {uint8_t(x < 4 ? 255 : 0), uint8_t(x < 4 ? 0 : 255), 0});
    const std::string quad = Object("Q", Vertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}) +
                                             TexCoords({{0, 1}, {1, 1}, {1, 0}, {0, 0}}) +
                                             Faces({{0, 1, 2}, {0, 2, 3}}, FaceMaterial("q", 2)));
    ASSERT_TRUE(WriteZip(
        dir.Path("data.zip"),
        {{"quad.3ds", Model(quad + Material("q", Colour(0xA020, 255, 255, 255) + TextureMap("rg.png")))},
         {"rg.png", EncodePng(PngPicture(8, 8, 2, 8, rgb))}}));
    DRZipFile archive(dir.Path("data.zip").c_str());
    std::unique_ptr<GLObjects> model(LoadModel(archive, "quad.3ds", 0));
    ASSERT_NE(model, nullptr);
    model->active = true;

    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Three units across 64 pixels: the quad from -1 to 1 covers about columns 11 to 53, leaving a
    // border around it.
    glOrtho(-1.5, 1.5, -1.5, 1.5, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    // With culling on, the faces must also keep the winding they have in the file, or nothing is
    // drawn.
    glEnable(GL_CULL_FACE);
    // No lighting and a white colour, so the texture's own colours arrive unchanged.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLCamera camera;
    model->Draw(camera);
    const std::vector<unsigned char> pixels = ReadColour(64, 64);
    // Row 32, three bytes per pixel. Column 16 lies at x ≈ -0.73, u ≈ 0.14, in the red half;
    // column 48 at x ≈ 0.77, u ≈ 0.89, in the green half.
    const unsigned char* left = &pixels[(32 * 64 + 16) * 3];
    const unsigned char* right = &pixels[(32 * 64 + 48) * 3];
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[1], 40);
    EXPECT_GT(right[1], 200);
    EXPECT_LT(right[0], 40);
}

TEST_F(Reader3DSTest, BrokenTexturePictureAbortsTheLoadWithoutLeaks) {
    TempDir dir;
    const std::string file = Model(Triangle("A", "a") + Material("a", TextureMap("bad.png")));
    // The picture has a valid PNG signature followed by rubbish, so the decoder is chosen and then
    // fails. Unlike a picture that is absent, which only leaves the material without a texture,
    // this must throw.
    ASSERT_TRUE(WriteZip(dir.Path("data.zip"), {{"m.3ds", file}, {"bad.png", "\x89PNG\r\n\x1a\nbroken"}}));
    DRZipFile archive(dir.Path("data.zip").c_str());
    // Only the exception is asserted; memory left behind by the aborted load shows under a leak
    // checker.
    EXPECT_THROW(LoadModel(archive, "m.3ds", 0), Exception);
}

TEST_F(Reader3DSTest, BumpedFlagMakesBumpedMeshes) {
    auto model = Read(Model(Triangle("A", "m")), true);
    ASSERT_NE(model, nullptr);
    // typeid on a reference to a polymorphic class gives the class of the object itself, so the
    // comparison below requires Clone to return the same class as the mesh it copies.
    auto& first = *model->First();
    const std::unique_ptr<GLMesh> clone(dynamic_cast<GLMesh&>(first).Clone());
    const GLMesh& copy = *clone;
    EXPECT_STREQ(typeid(first).name(), typeid(copy).name());
}

// Broken files load what can be loaded and never read outside the entry.
TEST_F(Reader3DSTest, BrokenFilesLoadWhatTheyCan) {
    const std::vector<Vertex> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::string longName(100, 'x');
    struct Case {
        const char* what;
        std::string file;
        int meshes, vertices, triangles;
    };
    // Expected counts follow from what is whole. A count of 5000 with ten floats gives 10 / 3 = 3
    // vertices, and 900 faces with four words give one. With three vertices only indices 0 to 2
    // are valid, so a face naming 3 or 65535 is dropped. The cut at 48 bytes falls two bytes into
    // the second vertex: headers, name and count take 34, the first vertex 12. A second vertex
    // chunk replaces the first.
    const std::vector<Case> cases = {
        {"object length past the end",
         Chunk(0x4D4D, Chunk(0x3D3D, ChunkWithLength(
                                         0x4000, 100000,
                                         Name("A") + Chunk(0x4100, Vertices(three) + Faces({{0, 1, 2}}))))),
         1, 3, 1},
        {"length pointing before the header",
         Model(Chunk(0x4000, Name("A") + Chunk(0x4100, Vertices(three) + ChunkWithLength(0x4120, 2, "")))), 1,
         3, 0},
        {"editor of length zero", Chunk(0x4D4D, ChunkWithLength(0x3D3D, 0, Triangle("A", "m"))), 1, 3, 1},
        {"vertex count larger than the chunk",
         Model(Object("A", Chunk(0x4110, Word(5000) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 9})) +
                               Faces({{0, 1, 2}}))),
         1, 3, 1},
        {"face count larger than the chunk",
         Model(
             Object("A", Vertices(three) + Chunk(0x4120, Word(900) + Word(0) + Word(1) + Word(2) + Word(0)))),
         1, 3, 1},
        {"face indices beyond the vertices",
         Model(Object("A", Vertices(three) + Faces({{0, 1, 3}, {0, 1, 2}, {65535, 0, 1}}))), 1, 3, 1},
        {"names without terminator", Model(Chunk(0x4000, longName)), 1, 0, 0},
        {"file cut inside a vertex", Model(Object("A", Vertices(three))).substr(0, 48), 1, 1, 0},
        {"texture coordinates for fewer vertices",
         Model(Object("A", Vertices(three) + TexCoords({{0.5f, 0.5f}}) + Faces({{0, 1, 2}}))), 1, 3, 1},
        {"texture coordinates for more vertices",
         Model(Object("A", TexCoords({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}) + Vertices(three))), 1, 3, 0},
        {"two vertex chunks", Model(Object("A", Vertices(three) + Vertices({{5, 5, 5}}))), 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Read(c.file);
        ASSERT_NE(model, nullptr);
        const std::vector<GLMesh*> meshes = Meshes(model.get());
        // Fatal on purpose: meshes[0] is read next and must exist.
        ASSERT_EQ(static_cast<int>(meshes.size()), c.meshes);
        EXPECT_EQ(meshes[0]->shape->vertices->count, c.vertices);
        EXPECT_EQ(meshes[0]->shape->triangles->count, c.triangles);
    }
}

TEST_F(Reader3DSTest, MissingTextureCoordinatesAreZero) {
    auto model = Read(Model(Triangle("A", "m")));
    ASSERT_NE(model, nullptr);
    const GLVertices& v = *Meshes(model.get())[0]->shape->vertices;
    // Two values per vertex, u and v: the array must be there in full, not left null or
    // uninitialised.
    for (int i = 0; i < 2 * v.count; ++i)
        EXPECT_EQ(v.texCoords[i], 0.0f);
}

TEST_F(Reader3DSTest, LongNamesAreCutAt63Characters) {
    const std::string name(63, 'n');
    // Both names agree in their first 63 characters only; the face-material chunk
    // ends without a terminator.
    auto model = Read(Model(Object("A", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                            Faces({{0, 1, 2}}, Chunk(0x4130, name + "abc"))) +
                            Material(name + "xyz", Colour(0xA020, 0, 255, 0))));
    ASSERT_NE(model, nullptr);
    // Green instead of the default grey proves that the two names matched after both were cut.
    ExpectColour(Meshes(model.get())[0]->material->diffuse, 0, 1, 0);
}

TEST_F(Reader3DSTest, MissingAndRepeatedFaceMaterialsNeverReadPastTheNames) {
    const std::vector<Vertex> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // A has no face-material name, B two: the names pair with A and B by position.
    const std::string a = Object("A", Vertices(three) + Faces({{0, 1, 2}}));
    const std::string b =
        Object("B", Vertices(three) + Faces({{0, 1, 2}}, FaceMaterial("m1") + FaceMaterial("m2")));
    const std::string c = Object("C", Vertices(three) + Faces({{0, 1, 2}}));
    // "m3" belongs to no object, so its red must appear nowhere. The blocks come in another order
    // than the names, so pairing blocks with objects by order would give wrong colours.
    auto model =
        Read(Model(a + b + c + Material("m2", Colour(0xA020, 0, 0, 255)) +
                   Material("m3", Colour(0xA020, 255, 0, 0)) + Material("m1", Colour(0xA020, 0, 255, 0))));
    ASSERT_NE(model, nullptr);
    const std::vector<GLMesh*> meshes = Meshes(model.get());
    ASSERT_EQ(meshes.size(), 3u);
    // The list of names is m1, m2: A takes the first although it was written in B, B takes the
    // second, and C finds none left and keeps the default.
    ExpectColour(meshes[0]->material->diffuse, 0, 1, 0);
    ExpectColour(meshes[1]->material->diffuse, 0, 0, 1);
    ExpectColour(meshes[2]->material->diffuse, 0.8f, 0.8f, 0.8f);
}

// Every prefix of a valid model, and every single-byte change in its headers, loads
// without failing.
TEST_F(Reader3DSTest, EveryCutAndCorruptedHeaderIsSurvived) {
    const std::string file =
        Model(Object("A", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + TexCoords({{0, 0}, {1, 0}, {0, 1}}) +
                              Faces({{0, 1, 2}}, FaceMaterial("m", 1))) +
              Material("m", Colour(0xA010, 1, 2, 3) + Colour(0xA020, 4, 5, 6) + TextureMap("t.png")));
    // Runs from the empty file up to and including the whole one. Results are dropped, as short
    // prefixes rightly give null; a crash, an exception or a sanitizer report is what fails the
    // test.
    for (size_t n = 0; n <= file.size(); ++n)
        Read(file.substr(0, n));
    for (size_t at = 0; at < file.size(); ++at) {
        // Values that upset a length field: 0x00 and 0x05 in its low byte can make it smaller than
        // the 6-byte header, 0x7F in its top byte makes it huge, and 0xFF there makes it negative
        // if taken as signed. The loop changes every byte, so ids, counts, names and data are hit
        // as well.
        for (unsigned char value : {0x00, 0x05, 0x7F, 0xFF}) {
            std::string broken = file;
            broken[at] = static_cast<char>(value);
            Read(broken);
        }
    }
}

} // namespace
