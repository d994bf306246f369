// GLMesh.h — a placed triangle model: one shared shape drawn with one shared
// material, optionally additive when transparent, with a sphere-map reflection when
// the material reflects, and an optional halo shell pushed out along the normals.
// Seen small, it draws the shape's coarsest level that moves no point by a pixel
// (by GLCamera::kMirroredLeeway pixels in the mirrored pass).
// Needs GLObject, GLShape, GLMaterial and OpenGL.
#pragma once

#include "foundation/GLColor.h"
#include "render/GLMaterial.h"
#include "render/GLObject.h"
#include "render/GLShape.h"
#include "render/Held.h"

class GLMesh : public GLObject {
  public:
    // Holds the shape and the material (a new default material when none is given);
    // the bounding radius is the shape's. Not active until its owner says so.
    GLMesh(GLShape* shape, GLMaterial* material);
    // Releases the shape, then the material.
    ~GLMesh() override;

    void Draw(GLCamera& camera) override;
    // Unless transparent, with a halo, or reflecting over a base drawn blended.
    bool DrawsSolid() override;
    // A new mesh of the same class on the same shape and material.
    virtual GLMesh* Clone();

    Held<GLMaterial> material;
    Held<GLShape> shape;
    float halo = -1.0f; // offset of the halo shell along the normals; none when <= 0
    GLColor haloColour{0.0f, 0.0f, 0.0f, 1.0f};

  protected:
    // The list this draw uses: a level of the shape chosen by Draw; 0, the full list.
    GLuint drawn = 0;
    GLuint DrawnList() const { return drawn ? drawn : shape->list; }
    // Material, texture (or none) and the display list.
    void DrawBase();
    // The transparent state: additive, both faces, no depth writes.
    void BeginTransparent();
    void EndTransparent();
    // The reflection passes of a reflective mesh without a halo.
    void DrawReflection();
    // The reflection alone over what is drawn, blended with the current function.
    void DrawReflectionPass();
    // The reflection through the mask on texture unit 1 (multitexture only).
    void DrawMaskedReflection();
    void DrawHalo();
};
