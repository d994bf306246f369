// GLTexturedFont.h — a font whose lists draw cells of a 16 × 16 grid of characters in
// a texture, cell 0 being character 32; each cell is a quad of the character size,
// followed by a move by the advance. The overlay font. Needs GLTexture and a current
// OpenGL context.
#pragma once

#include "render/GLFont.h"
#include "render/GLTexture.h"
#include "render/Held.h"

class GLTexturedFont : public GLFont {
  public:
    Held<GLTexture> texture;
    int32_t firstChar; // character of grid cell 0; always 32

    GLTexturedFont(int height, int width, int advance, GLTexture* texture);
    // Releases the texture.
    ~GLTexturedFont() override;

    // Character code k draws cell k − 32.
    void Begin() override;
    // Loads the identity model-view matrix and moves to (x, y, z).
    void SetPosition(float x, float y, float z) override;
    bool IsTextured() override { return true; }
};
