// GLFlatTerrain.h — the sea: a flat textured square at height 0 that follows the
// camera, so that it never ends, with a texture that stays fixed in the world. When
// reflective it is blended over the mirrored image of the world, which the world
// draws first. Needs OpenGL and GLMaterial (reference counted).
#pragma once

#include "render/GLMaterial.h"
#include "render/Held.h"

#include <GL/gl.h>

class GLCamera;

class GLFlatTerrain {
  public:
    GLuint list = 0;           // the compiled grid; 0 while there is none
    Held<GLMaterial> material; // a plain one when none was given
    bool reflective = false;   // drawn over a mirrored pass of the world
    bool visible = false;      // drawn (and mirrored) only when set
    float size = 0.0f;         // edge length of the square
    int repeat = 0;            // texture repeats along one edge

    // A grid of 32 × 32 cells over a square of the given edge, the material's texture
    // repeated `repeat` times along an edge. Takes a reference on the material (a
    // default one when null). Needs a current OpenGL context.
    GLFlatTerrain(GLMaterial* material, float size, int repeat);
    // An empty plane without grid or material: it draws nothing.
    GLFlatTerrain() = default;
    GLFlatTerrain(const GLFlatTerrain&) = delete;
    GLFlatTerrain& operator=(const GLFlatTerrain&) = delete;
    // Virtual, so that the world may delete any kind of water it was given.
    virtual ~GLFlatTerrain();

    // The square under the camera, blended over the mirrored image when reflective,
    // and a wall along its border up to the camera's height.
    virtual void Draw(GLCamera& camera);
};
