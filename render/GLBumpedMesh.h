// GLBumpedMesh.h — a mesh with emboss bump mapping: a tangent frame per vertex, and
// per frame the shift of the bump texture towards the camera's main light. The bump
// inputs come from a GLBumpMaterial; without them it draws exactly like a GLMesh.
// Needs GLMesh, GLBumpMaterial, GLCamera (main light) and OpenGL.
#pragma once

#include "foundation/M3Vector.h"
#include "render/GLBumpMaterial.h"
#include "render/GLMesh.h"

class GLBumpedMesh : public GLMesh {
  public:
    // As a mesh, then the tangent and binormal of every vertex of the shape.
    GLBumpedMesh(GLShape* shape, GLMaterial* material);
    ~GLBumpedMesh() override;

    void Draw(GLCamera& camera) override;
    GLMesh* Clone() override;

    // The bump texture's shift at each vertex for the camera's main light.
    void ComputeOffsets(const GLCamera& camera);

    float* offsetS;
    float* offsetT;
    M3Vector* tangents;  // where s grows across the surface, unit length
    M3Vector* binormals; // where t grows across the surface, unit length

  private:
    // The bump material when it has a map and a non-zero strength, else null.
    GLBumpMaterial* BumpInputs() const;
    void DrawBumpPasses(const GLCamera& camera, const GLBumpMaterial& bump);
    void DrawReflectionAfterBump();
};
