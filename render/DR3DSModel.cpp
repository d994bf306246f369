// DR3DSModel.cpp — 3DS models as mesh groups: the geometry pass builds one mesh per
// named object, the material pass copies colours and texture maps into the meshes
// whose face-material names match; LoadModel hands an archive entry to the reader.
// Needs the chunk walker, DRZipFile, GLMesh, GLBumpedMesh and a current OpenGL
// context.
#include "render/DR3DSModel.h"

#include "data/DR3DSReader.h"
#include "data/DRZipFile.h"
#include "foundation/DSArray.h"
#include "render/GLBumpedMesh.h"
#include "render/GLObjects.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Names = DSArray<char, 1>;

// The geometry of one object as read; counts come from its arrays.
struct ObjectData {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    std::vector<float> texCoords;
};

void ReadVertices(DR3DSReader& reader, ObjectData& data) {
    uint32_t n = reader.ReadWord();
    if (n > reader.Remaining() / 12) n = reader.Remaining() / 12; // a count larger than the chunk
    data.positions.assign(3 * static_cast<size_t>(n), 0.0f);
    reader.ReadFloats(data.positions.data(), 3 * n);
    // Nothing follows the vertices in their chunk; whatever a broken count left over
    // is not taken for chunk headers.
    reader.SkipChunk();
}

void ReadFaces(DR3DSReader& reader, ObjectData& data) {
    uint32_t n = reader.ReadWord();
    if (n > reader.Remaining() / 8) n = reader.Remaining() / 8;
    data.indices.assign(3 * static_cast<size_t>(n), 0);
    for (uint32_t f = 0; f < n; ++f) {
        for (int c = 0; c < 3; ++c)
            data.indices[3 * f + c] = reader.ReadWord();
        reader.ReadWord(); // the face's flags
    }
}

void ReadTexCoords(DR3DSReader& reader, ObjectData& data) {
    uint32_t n = reader.ReadWord();
    if (n > reader.Remaining() / 8) n = reader.Remaining() / 8;
    data.texCoords.assign(2 * static_cast<size_t>(n), 0.0f);
    reader.ReadFloats(data.texCoords.data(), 2 * n);
    reader.SkipChunk();
}

void ReadFaceMaterial(DR3DSReader& reader, Names& names) {
    char* name = new char[DR3DSReader::kNameSize];
    reader.ReadString(name);
    if (!names.Add(name)) delete[] name;
    reader.SkipChunk(); // the face list
}

GLMesh* ReadObject(DR3DSReader& reader, uint32_t objectEnd, Names& names, bool bumped) {
    char name[DR3DSReader::kNameSize];
    reader.ReadString(name);
    ObjectData data;
    while (reader.position < objectEnd) {
        switch (reader.ReadChunkHeader(objectEnd)) {
        case DR3DSReader::kTriangleMesh:
            break; // its children follow in this same loop
        case DR3DSReader::kVertices:
            ReadVertices(reader, data);
            break;
        case DR3DSReader::kFaces:
            ReadFaces(reader, data); // its children follow in this same loop
            break;
        case DR3DSReader::kFaceMaterial:
            ReadFaceMaterial(reader, names);
            break;
        case DR3DSReader::kTexCoords:
            ReadTexCoords(reader, data);
            break;
        default:
            reader.SkipChunk();
        }
    }
    const int vertexCount = static_cast<int>(data.positions.size() / 3);
    // One pair per vertex; pairs the file does not give are zero.
    data.texCoords.resize(2 * static_cast<size_t>(vertexCount), 0.0f);
    auto* shape = new GLShape(vertexCount, data.positions.data(), nullptr, data.texCoords.data(),
                              static_cast<int>(data.indices.size() / 3), data.indices.data());
    GLMesh* mesh = bumped ? new GLBumpedMesh(shape, nullptr) : new GLMesh(shape, nullptr);
    mesh->active = true;
    return mesh;
}

// Material names to the meshes that use them. The k-th face-material name belongs to
// the k-th mesh; a mesh without a name of its own matches nothing, and of meshes that
// share a name the first has it. Built once per model: a file may hold tens of
// thousands of objects and material names, and a walk over the meshes per name
// would stall the load.
using MeshTable = std::unordered_map<std::string_view, GLMesh*>;

MeshTable MeshesByMaterial(GLObjects& group, const Names& names) {
    MeshTable table;
    int k = 0;
    for (GLObject* member = group.First(); member && k < names.count; member = group.Next(), ++k)
        table.try_emplace(names[k], static_cast<GLMesh*>(member));
    return table;
}

GLMesh* FindMesh(const MeshTable& table, const char* name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

// A colour chunk holds sub-chunks: the colour as three bytes or as three floats, often
// followed by a gamma-corrected copy. The two plain kinds are read; anything else is
// skipped by its length, and the walk goes on after the colour chunk.
void SetColour(DR3DSReader& reader, GLColor& colour) {
    enum : uint16_t { kFloatColour = 0x0010, kByteColour = 0x0011 };
    const uint32_t colourEnd = reader.chunkEnd;
    while (reader.position < colourEnd) {
        const uint16_t id = reader.ReadChunkHeader(colourEnd);
        if (id == kByteColour && reader.Remaining() >= 3) {
            const float r = reader.ReadByte(), g = reader.ReadByte(), b = reader.ReadByte();
            colour = GLColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        } else if (id == kFloatColour) {
            float rgb[3];
            auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }; // NaN too
            if (reader.ReadFloats(rgb, 3)) colour = GLColor(unit(rgb[0]), unit(rgb[1]), unit(rgb[2]), 1.0f);
        }
        reader.SkipChunk();
    }
}

void LoadMap(DR3DSReader& reader, GLMesh* mesh) {
    char file[DR3DSReader::kNameSize];
    reader.ReadString(file);
    if (!mesh) return;
    std::unique_ptr<DRImage> picture(reader.loadPicture(reader, file));
    if (!picture) return;
    GLTexture* texture = new GLTexture(picture.get(), false); // models' textures are clamped
    GLMaterial* material = mesh->material;
    if (material->texture) material->texture->Release();
    material->texture = texture->AddRef();
}

void ReadMaterial(DR3DSReader& reader, uint32_t blockEnd, const MeshTable& meshes) {
    GLMesh* selected = nullptr;
    while (reader.position < blockEnd) {
        const uint16_t id = reader.ReadChunkHeader(blockEnd);
        switch (id) {
        case DR3DSReader::kMaterialName: {
            char name[DR3DSReader::kNameSize];
            reader.ReadString(name);
            selected = FindMesh(meshes, name);
            break;
        }
        case DR3DSReader::kAmbient:
        case DR3DSReader::kDiffuse:
        case DR3DSReader::kSpecular:
            if (!selected) {
                reader.SkipChunk();
                break;
            }
            SetColour(reader, id == DR3DSReader::kAmbient   ? selected->material->ambient
                              : id == DR3DSReader::kDiffuse ? selected->material->diffuse
                                                            : selected->material->specular);
            break;
        case DR3DSReader::kTextureMap:
            break; // its children follow in this same loop
        case DR3DSReader::kMapFile:
            LoadMap(reader, selected);
            break;
        default:
            reader.SkipChunk();
        }
    }
}

// Walks the editor blocks at the top level and hands each child with the given id,
// with its end, to `act`; everything else is skipped.
template <class Act> void WalkEditor(DR3DSReader& reader, uint16_t wanted, Act act) {
    reader.Rewind();
    while (reader.position < reader.size) {
        if (reader.ReadChunkHeader(reader.size) != DR3DSReader::kEditor) {
            reader.SkipChunk();
            continue;
        }
        const uint32_t editorEnd = reader.chunkEnd;
        while (reader.position < editorEnd) {
            if (reader.ReadChunkHeader(editorEnd) != wanted) {
                reader.SkipChunk();
                continue;
            }
            act(reader.chunkEnd);
        }
    }
}

} // namespace

GLObjects* ReadModel(DR3DSReader& reader, bool bumped) {
    Names names(8);
    auto group = std::make_unique<GLObjects>();
    if (reader.reportSize(reader) < 0) return nullptr;
    reader.position = 0;
    reader.seekTo(reader, 0);
    if (reader.ReadChunkHeader(reader.size) != DR3DSReader::kMain) return nullptr;

    WalkEditor(reader, DR3DSReader::kObject,
               [&](uint32_t objectEnd) { group->Add(ReadObject(reader, objectEnd, names, bumped)); });
    const MeshTable meshes = MeshesByMaterial(*group, names);
    WalkEditor(reader, DR3DSReader::kMaterial,
               [&](uint32_t blockEnd) { ReadMaterial(reader, blockEnd, meshes); });
    return group.release();
}

GLObjects* LoadModel(DRZipFile& archive, const char* name, int flags) {
    if (!archive.OpenEntry(name)) return nullptr;
    DR3DSReader reader(&archive);
    // The bytes belong to this load now; texture pictures reuse the entry fields.
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(archive.entryData, &std::free);
    archive.entryData = nullptr;
    archive.entrySize = 0;
    archive.CloseEntry(false);
    return ReadModel(reader, (flags & 0xFF) != 0);
}
