// Chunks3DS.cpp — byte strings of little-endian 3DS chunks for fixture models.
#include "Chunks3DS.h"

#include <cstring>

namespace chunks3ds {

namespace {
std::string Dword(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}
} // namespace

std::string Word(uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bytes += Dword(bits);
    }
    return bytes;
}

std::string Name(const std::string& text) {
    return text + std::string(1, '\0');
}

std::string ChunkWithLength(uint16_t id, uint32_t length, const std::string& content) {
    return Word(id) + Dword(length) + content;
}

std::string Chunk(uint16_t id, const std::string& content) {
    return ChunkWithLength(id, static_cast<uint32_t>(content.size() + 6), content);
}

std::string Vertices(const std::vector<Vertex>& positions) {
    std::string content = Word(static_cast<uint16_t>(positions.size()));
    for (const Vertex& p : positions)
        content += Floats({p[0], p[1], p[2]});
    return Chunk(0x4110, content);
}

std::string Faces(const std::vector<Face>& faces, const std::string& children) {
    std::string content = Word(static_cast<uint16_t>(faces.size()));
    for (const Face& f : faces)
        content += Word(f[0]) + Word(f[1]) + Word(f[2]) + Word(0);
    return Chunk(0x4120, content + children);
}

std::string FaceMaterial(const std::string& material, uint16_t faceCount) {
    std::string content = Name(material) + Word(faceCount);
    for (uint16_t i = 0; i < faceCount; ++i)
        content += Word(i);
    return Chunk(0x4130, content);
}

std::string TexCoords(const std::vector<std::array<float, 2>>& pairs) {
    std::string content = Word(static_cast<uint16_t>(pairs.size()));
    for (const auto& st : pairs)
        content += Floats({st[0], st[1]});
    return Chunk(0x4140, content);
}

std::string Object(const std::string& name, const std::string& meshChildren) {
    return Chunk(0x4000, Name(name) + Chunk(0x4100, meshChildren));
}

std::string Colour(uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
    return Chunk(
        id, Chunk(0x0011, std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)}));
}

std::string FloatColour(uint16_t id, float r, float g, float b) {
    return Chunk(id, Chunk(0x0010, Floats({r, g, b})));
}

std::string Material(const std::string& name, const std::string& children) {
    return Chunk(0xAFFF, Chunk(0xA000, Name(name)) + children);
}

std::string TextureMap(const std::string& file) {
    return Chunk(0xA200, Chunk(0xA300, Name(file)));
}

std::string Model(const std::string& editorChildren) {
    return Chunk(0x4D4D, Chunk(0x3D3D, editorChildren));
}

std::string Triangle(const std::string& name, const std::string& material, float scale) {
    return Object(name, Vertices({{0, 0, 0}, {scale, 0, 0}, {0, scale, 0}}) +
                            Faces({{0, 1, 2}}, FaceMaterial(material, 1)));
}

} // namespace chunks3ds
