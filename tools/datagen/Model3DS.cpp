// Model3DS: the chunk writer; see Model3DS.h.
#include "tools/datagen/Model3DS.h"

#include <cstring>
#include <stdexcept>

namespace datagen {

namespace {

class Chunks {
  public:
    void Word(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Byte(uint8_t v) { bytes.push_back(v); }
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
    }
    void Name(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    // Opens a chunk; Close writes its length once its content is in.
    size_t Open(uint16_t id) {
        const size_t at = bytes.size();
        Word(id);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(0);
        return at;
    }
    void Close(size_t at) {
        const uint32_t length = uint32_t(bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            bytes[at + 2 + i] = uint8_t(length >> (8 * i));
    }
    void Colour(uint16_t id, Rgb8 c) {
        const size_t outer = Open(id);
        const size_t inner = Open(0x0011); // 24-bit colour
        Byte(c.r);
        Byte(c.g);
        Byte(c.b);
        Close(inner);
        Close(outer);
    }

    std::vector<uint8_t> bytes;
};

} // namespace

void Model3DS::Add(const std::string& name, Mesh mesh, const Material3DS& material) {
    if (name.empty() || MaterialName(name).size() > 63)
        throw std::runtime_error("3DS object name too long: " + name);
    for (const Object& o : objects)
        if (o.name == name) throw std::runtime_error("3DS object named twice: " + name);
    if (mesh.vertices.size() > 65535 || mesh.triangles.size() > 65535)
        throw std::runtime_error("3DS object too large: " + name);
    mesh.SeparateCreases();
    objects.push_back({name, std::move(mesh), material});
}

std::vector<uint8_t> Model3DS::Bytes() const {
    Chunks c;
    const size_t main = c.Open(0x4D4D);
    const size_t editor = c.Open(0x3D3D);
    for (const Object& o : objects) {
        const size_t block = c.Open(0xAFFF);
        const size_t name = c.Open(0xA000);
        c.Name(MaterialName(o.name));
        c.Close(name);
        c.Colour(0xA010, o.material.ambient);
        c.Colour(0xA020, o.material.diffuse);
        c.Colour(0xA030, o.material.specular);
        if (!o.material.texture.empty()) {
            const size_t map = c.Open(0xA200);
            const size_t file = c.Open(0xA300);
            c.Name(o.material.texture);
            c.Close(file);
            c.Close(map);
        }
        c.Close(block);
    }
    for (const Object& o : objects) {
        const size_t object = c.Open(0x4000);
        c.Name(o.name);
        const size_t mesh = c.Open(0x4100);
        const size_t vertices = c.Open(0x4110);
        c.Word(uint16_t(o.mesh.vertices.size()));
        for (const Mesh::Vertex& v : o.mesh.vertices) {
            c.Float(v.position.x);
            c.Float(v.position.y);
            c.Float(v.position.z);
        }
        c.Close(vertices);
        const size_t faces = c.Open(0x4120);
        c.Word(uint16_t(o.mesh.triangles.size()));
        for (const auto& t : o.mesh.triangles) {
            for (uint32_t k : t)
                c.Word(uint16_t(k));
            c.Word(0); // flags
        }
        const size_t faceMaterial = c.Open(0x4130);
        c.Name(MaterialName(o.name));
        c.Word(uint16_t(o.mesh.triangles.size()));
        for (size_t f = 0; f < o.mesh.triangles.size(); ++f)
            c.Word(uint16_t(f));
        c.Close(faceMaterial);
        c.Close(faces);
        const size_t uvs = c.Open(0x4140);
        c.Word(uint16_t(o.mesh.vertices.size()));
        for (const Mesh::Vertex& v : o.mesh.vertices) {
            c.Float(v.uv.x);
            c.Float(v.uv.y);
        }
        c.Close(uvs);
        c.Close(mesh);
        c.Close(object);
    }
    c.Close(editor);
    c.Close(main);
    return c.bytes;
}

Material3DS Paint(Rgb8 colour, uint8_t shine) {
    // Ambient below the diffuse colour keeps the shaded sides darker than the lit ones
    // under the scenes' half-strength ambient light.
    auto shade = [](uint8_t c) { return uint8_t(c * 13 / 20); };
    return {{shade(colour.r), shade(colour.g), shade(colour.b)}, colour, {shine, shine, shine}, ""};
}

} // namespace datagen
