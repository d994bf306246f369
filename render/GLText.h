// GLText.h — one line of 3D text in an outline font with a material, centred on its
// own origin; its clip radius is half the line's width. The text is not copied: it
// must outlive the object, unchanged, as the line's geometry is compiled from it when
// the line is made. Needs GLObject, GLOutlineFont, GLMaterial and a current OpenGL
// context for construction and destruction.
#pragma once

#include "render/GLMaterial.h"
#include "render/GLObject.h"
#include "render/GLOutlineFont.h"
#include "render/Held.h"

class GLText : public GLObject {
  public:
    Held<GLOutlineFont> font;
    Held<GLMaterial> material;
    const char* text; // not owned

    // A null material gets a new default one.
    GLText(const char* text, GLOutlineFont* font, GLMaterial* material);
    // Releases font and material.
    ~GLText() override;

    void Draw(GLCamera& camera) override;

  private:
    // The whole line in one display list (GLOutlineFont::CompileLine); 0 falls back to
    // the font's list per character.
    unsigned lineList = 0;
    void DrawCharacters(int count);
};
