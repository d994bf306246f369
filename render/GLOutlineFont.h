// GLOutlineFont.h — a font of extruded 3D glyphs: FreeType outlines with flattened
// curves, front face at z = 0 and back face at z = −extrusion (both tessellated with
// the GLU tessellator), side walls with normals, in units where the em height is 1.
// Each list ends with a move by the glyph's cell increment. Shared by the lines of 3D
// text that use it. Needs FreeType, fontconfig, GLU and a current OpenGL context.
#pragma once

#include "render/GLFont.h"
#include "render/Reference.h"

#include <vector>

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
    // A new display list that draws `text` as glCallLists over the glyph lists does,
    // but with each glyph moved by the advances before it instead of a translation
    // between lists: one list call, and far fewer draws, for a whole line. It leaves
    // the matrix as it was. The caller deletes it; 0 when no list can be made.
    unsigned CompileLine(const char* text) const;
    bool IsTextured() override { return false; }
    // Deletes the lists and the font; called by the last Release.
    void Destroy() override { delete this; }
    GLOutlineFont* AddRef() override {
        Reference::AddRef();
        return this;
    }

  protected:
    ~GLOutlineFont() override = default;

  private:
    // A glyph's geometry in em units, kept to build lines from.
    struct Shape {
        std::vector<float> faces; // x, y of each front triangle's corners, counter-clockwise
        std::vector<float> walls; // per wall: the outward normal's x, y, then x0, y0, x1, y1
    };
    // Front face, back face, then the walls, each moved by (dx, dy), as triangles between
    // the caller's glBegin and glEnd.
    void EmitGlyph(const Shape& shape, float dx, float dy) const;

    std::vector<Shape> shapes; // by character code; empty when the face could not be loaded
    float extrusion;
};
