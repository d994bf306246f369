// Model3DS: writes a model as a 3DS file holding exactly what the program's reader uses —
// the main and editor chunks, one material block per object (name, ambient, diffuse and
// specular colours, optionally a texture map by entry name) and one named triangle mesh
// per object (vertices, faces with one face-material chunk naming the object's material,
// texture coordinates). Needs Mesh.
#pragma once

#include "tools/datagen/Mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

struct Material3DS {
    Rgb8 ambient, diffuse, specular;
    std::string texture; // entry name of the texture picture; empty for none
};

class Model3DS {
  public:
    // Adds an object with a material of its own, named after it (the program matches a
    // material to the first object naming it). Creases are kept (Mesh::SeparateCreases).
    // Throws std::runtime_error for a name used twice or longer than 63 characters, or more
    // than 65535 vertices or triangles.
    void Add(const std::string& name, Mesh mesh, const Material3DS& material);

    std::vector<uint8_t> Bytes() const;

    struct Object {
        std::string name;
        Mesh mesh;
        Material3DS material;
    };
    const std::vector<Object>& Objects() const { return objects; }

    // The material name used for an object.
    static std::string MaterialName(const std::string& object) { return object + " paint"; }

  private:
    std::vector<Object> objects;
};

// A plain painted material: the colour, a little darker in ambient light, and a faint grey
// highlight.
Material3DS Paint(Rgb8 colour, uint8_t shine = 24);

} // namespace datagen
