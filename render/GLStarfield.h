// GLStarfield.h — a background of stars: three batches of points of falling size
// scattered evenly through a ball, and sixteen textured quads on its surface, one for
// each tile of a 4 × 4 atlas of nebulae and galaxies. Needs GLBackground, GLTexture,
// OpenGL and a current context when built; placement uses rand().
#pragma once

#include "render/GLBackground.h"
#include "render/GLTexture.h"
#include "render/Held.h"

class GLStarfield : public GLBackground {
  public:
    // Holds the atlas and compiles the point list and the quad list.
    GLStarfield(float radius, int count, GLTexture* texture, float size);
    // Releases the atlas and deletes both lists.
    ~GLStarfield() override;

    // Clears the colour buffer unless overlay; points, then the additive quads.
    void Draw(bool overlay) override;

    GLuint listBase; // listBase: the points; listBase + 1: the quads
    Held<GLTexture> texture;

  private:
    void CompilePoints(float radius, int count);
    void CompileNebulae(float radius, float size);
};
