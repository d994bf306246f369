// GLShape.h — shared triangle geometry compiled once into an OpenGL display list:
// positions, smooth normals, texture coordinates (for both texture units when
// multitexturing is on) and the bounding radius of the vertices in use. Held by
// meshes through the reference count. Needs OpenGL, a current context to build and
// destroy, and the extension table.
#pragma once

#include "render/GLTriangles.h"
#include "render/GLVertices.h"
#include "render/Reference.h"

#include <GL/gl.h>
#include <cstdint>

class GLShape : public Reference {
  public:
    // Copies the arrays (normals may be null: they are then smoothed over equal
    // positions), drops triangles that name a vertex beyond the count, compiles the
    // display list and measures the bounding radius.
    GLShape(int vertexCount, const float* positions, const float* normals, const float* texCoords,
            int triangleCount, const uint16_t* indices);

    // Deletes the display list and the arrays, then the shape.
    void Destroy() override;
    GLShape* AddRef() override {
        Reference::AddRef();
        return this;
    }

    // Vertex normals smoothed over every vertex at exactly the same position: the sum
    // of the unnormalised face normals of all triangles touching any of them, made
    // unit length (zero when that sum is zero). Linear time through a hash of positions.
    static void SmoothNormals(int vertexCount, const float* positions, int triangleCount,
                              const uint16_t* indices, float* normals);

    GLuint list = 0; // 0 until the list is built
    GLTriangles* triangles;
    GLVertices* vertices;
    float boundingRadius = 0.0f; // farthest corner of any triangle from the origin

  protected:
    ~GLShape() override;

  private:
    void BuildList();
};
