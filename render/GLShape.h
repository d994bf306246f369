// GLShape.h — shared triangle geometry compiled once into an OpenGL display list:
// positions, smooth normals, texture coordinates (for both texture units when
// multitexturing is on) and the bounding radius of the vertices in use; and coarser
// lists for drawing it small. Held by meshes through the reference count. Needs
// OpenGL, a current context to build and destroy, and the extension table.
#pragma once

#include "render/GLTriangles.h"
#include "render/GLVertices.h"
#include "render/Reference.h"

#include <GL/gl.h>
#include <cstdint>
#include <vector>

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

    // A coarser stand-in for a shape seen small: its vertices gathered into the cells
    // of a grid over the shape, each group moved to its mean, and the triangles left
    // with fewer than three distinct corners dropped. Corners keep their own normals
    // and texture coordinates.
    struct Level {
        GLuint list = 0;
        int cells = 0;      // grid cells along the shape's longest side
        int triangles = 0;  // triangles kept
        float error = 0.0f; // farthest any vertex moved, in the shape's units
    };
    std::vector<Level> levels; // coarser and coarser; none for small or broken shapes

    // No point of a level moves by more than this many pixels where it is drawn.
    static constexpr float kPixelError = 1.0f;
    // The list to draw where one unit of the shape spans `pixelsPerUnit` pixels on the
    // screen: the coarsest level within kPixelError, else the full list.
    GLuint ListFor(float pixelsPerUnit) const;

  protected:
    ~GLShape() override;

  private:
    void BuildList();
    void BuildLevels();
};
