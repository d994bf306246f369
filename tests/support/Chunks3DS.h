// Chunks3DS.h — a small writer of 3DS chunk trees for fixture models: chunks are
// byte strings (6-byte header, then content), built from words, floats, names and
// other chunks; helpers make the usual object and material blocks. Needs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace chunks3ds {

std::string Word(uint16_t value);
std::string Floats(std::initializer_list<float> values);
std::string Name(const std::string& text); // with its terminating zero

// A chunk of the content; the header's length counts itself, unless one is given.
std::string Chunk(uint16_t id, const std::string& content);
std::string ChunkWithLength(uint16_t id, uint32_t length, const std::string& content);

using Vertex = std::array<float, 3>;
using Face = std::array<uint16_t, 3>;

std::string Vertices(const std::vector<Vertex>& positions);
// Faces with a zero flags word each, then the given children (face-material chunks).
std::string Faces(const std::vector<Face>& faces, const std::string& children = "");
// A face-material chunk naming the material, with a face list of every face.
std::string FaceMaterial(const std::string& material, uint16_t faceCount = 0);
std::string TexCoords(const std::vector<std::array<float, 2>>& pairs);
// A named object holding a triangle mesh with the given children.
std::string Object(const std::string& name, const std::string& meshChildren);
// A 24-bit colour chunk (0xA010, 0xA020 or 0xA030) with its colour sub-chunk.
std::string Colour(uint16_t id, uint8_t r, uint8_t g, uint8_t b);
// The same with the colour stored as three floats (sub-chunk 0x0010).
std::string FloatColour(uint16_t id, float r, float g, float b);
// A material block: its name, then further chunks (colours, a texture map).
std::string Material(const std::string& name, const std::string& children);
std::string TextureMap(const std::string& file);
// The main chunk holding one editor chunk with the given children.
std::string Model(const std::string& editorChildren);

// A triangle object of one face with its material: the smallest useful mesh.
std::string Triangle(const std::string& name, const std::string& material, float scale = 1.0f);

} // namespace chunks3ds
