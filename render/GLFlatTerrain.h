// GLFlatTerrain.h — the sea: a flat textured square at height 0 that follows the
// camera. When reflective it is blended over the mirrored image of the world, which
// the world draws first. This is what the world needs of it: the two flags and Draw.
// Needs OpenGL and GLMaterial (reference counted).
#pragma once

#include "render/GLMaterial.h"

#include <GL/gl.h>

class GLCamera;

class GLFlatTerrain {
  public:
    GLuint list = 0;                // the compiled grid; 0 while there is none
    GLMaterial* material = nullptr; // held with a reference when present
    bool reflective = false;        // drawn over a mirrored pass of the world
    bool visible = false;           // drawn (and mirrored) only when set
    float size = 0.0f;              // edge length of the square
    int repeat = 0;                 // texture repeats along one edge

    // An empty plane without grid or material: it draws nothing.
    GLFlatTerrain() = default;
    GLFlatTerrain(const GLFlatTerrain&) = delete;
    GLFlatTerrain& operator=(const GLFlatTerrain&) = delete;
    // Virtual, so that the world may delete any kind of water it was given.
    virtual ~GLFlatTerrain() {
        if (list) glDeleteLists(list, 1);
        if (material) material->Release();
    }

    virtual void Draw(GLCamera& camera) { (void)camera; }
};
