// GLOutlineFont.h — a font of extruded 3D glyphs: FreeType outlines with flattened
// curves, front face at z = 0 and back face at z = −extrusion (both tessellated with
// the GLU tessellator), side walls with normals, in units where the em height is 1.
// Each list ends with a move by the glyph's cell increment. Shared by the lines of 3D
// text that use it. Needs FreeType, fontconfig, GLU and a current OpenGL context.
#pragma once

#include "render/GLFont.h"
#include "render/Reference.h"

struct PlatformWindow;

// A glyph's measures in em units: black box, its upper-left corner relative to the
// glyph origin, and the step to the next glyph's origin.
struct GLGlyphMetrics {
    float blackBoxX = 0.0f;
    float blackBoxY = 0.0f;
    float glyphOriginX = 0.0f;
    float glyphOriginY = 0.0f;
    float cellIncX = 0.0f;
    float cellIncY = 0.0f;
};

class GLOutlineFont : public GLFont, public Reference {
  public:
    GLGlyphMetrics glyphMetrics[256];

    // The window stands for the drawing surface; glyphs come from FreeType, so it may
    // be null. Weight 100–900 (700 bold). A face that cannot be loaded leaves empty
    // lists and zero metrics.
    GLOutlineFont(PlatformWindow* window, const char* face, int height, int width, float extrusion,
                  int weight, bool italic);

    // glTranslatef, relative to the current matrix.
    void SetPosition(float x, float y, float z) override;
    bool IsTextured() override { return false; }
    // Deletes the lists and the font; called by the last Release.
    void Destroy() override { delete this; }
    GLOutlineFont* AddRef() override {
        Reference::AddRef();
        return this;
    }

  protected:
    ~GLOutlineFont() override = default;
};
