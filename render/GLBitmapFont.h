// GLBitmapFont.h — a font whose 256 lists draw FreeType glyphs with glBitmap and move
// the raster position by each glyph's advance; the face is found by fontconfig. The
// fallback overlay font. Needs FreeType, fontconfig and a current OpenGL context.
#pragma once

#include "render/GLFont.h"

struct PlatformWindow;

class GLBitmapFont : public GLFont {
  public:
    // The window stands for the drawing surface the glyphs are made for; glyphs are
    // rendered by FreeType, so it may be null. Weight 100–900 (700 bold). A face that
    // cannot be loaded leaves empty lists: text then draws nothing.
    GLBitmapFont(PlatformWindow* window, const char* face, int height, int width, int weight, bool italic);

    // glRasterPos2f; z is ignored.
    void SetPosition(float x, float y, float z) override;
    bool IsTextured() override { return false; }
};
