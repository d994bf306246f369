// GLMaterial.h — the OpenGL material of a surface: colours, shininess, its textures
// and an optional sphere-map reflection. Shared by reference count; it holds its
// textures the same way; an owning DSArray of materials releases them. Needs GLColor,
// GLTexture, DSArray and OpenGL.
#pragma once

#include "foundation/DSArray.h"
#include "foundation/GLColor.h"
#include "render/GLTexture.h"
#include "render/Held.h"

class GLMaterial : public Reference {
  public:
    GLMaterial();

    // Deletes the material, which releases its textures.
    void Destroy() override;
    GLMaterial* AddRef() override {
        Reference::AddRef();
        return this;
    }

    // Sets shininess and the four colours on both faces; binds no texture.
    void Apply();
    // Sets all four colours to white at the reflectivity's alpha and binds the
    // reflection map. For reflective materials only.
    void ApplyReflection();
    bool IsReflective() const { return reflectionMap && reflectivity > 0.0f; }

    GLColor ambient;
    GLColor diffuse;
    GLColor specular;
    GLColor emission;
    float shininess;
    Held<GLTexture> texture;
    Held<GLTexture> secondTexture; // detail texture of a height field, reflection mask of a mesh
    float reflectivity;            // alpha of the blended reflection; none when <= 0
    Held<GLTexture> reflectionMap; // sphere-map picture

  protected:
    ~GLMaterial() override = default;
};

// An owning array of materials holds one reference on each: clearing or destroying it
// releases them rather than deleting them.
template <> struct DSDeleter<GLMaterial> {
    static void Free(GLMaterial* material) { material->Release(); }
};
