// GLBitmapFont.cpp — one glBitmap per character code from FreeType's monochrome
// rendering, codes taken as Latin-1.
#include "render/GLBitmapFont.h"

#include "render/FontFace.h"

#include <GL/gl.h>
#include <vector>

namespace {
// Compiles list `list` for glyph `code`: the bitmap with its rows bottom first, packed
// to whole bytes, then the raster move by the advance.
void CompileGlyph(FT_Face face, unsigned code, GLuint list) {
    glNewList(list, GL_COMPILE);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int rows = int(bitmap.rows);
        const int columns = int(bitmap.width);
        const int rowBytes = (columns + 7) / 8;
        std::vector<GLubyte> bits(size_t(rowBytes) * size_t(rows));
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.buffer) {
            for (int r = 0; r < rows; ++r) {
                const unsigned char* source = bitmap.buffer + r * bitmap.pitch;
                std::copy(source, source + rowBytes, bits.begin() + ptrdiff_t(rows - 1 - r) * rowBytes);
            }
        }
        const float xmove = float(slot->advance.x) / 64.0f;
        glBitmap(columns, rows, float(-slot->bitmap_left), float(rows - slot->bitmap_top), xmove, 0.0f,
                 rows > 0 ? bits.data() : nullptr);
    }
    glEndList();
}
} // namespace

GLBitmapFont::GLBitmapFont(PlatformWindow*, const char* faceName, int height, int width, int weight,
                           bool italic)
    : GLFont(height, width, 0) {
    if (!listBase) return;
    const FontFace font(faceName, weight, italic);
    if (!font) return;
    FT_Set_Pixel_Sizes(font.face, FT_UInt(width > 0 ? width : 0), FT_UInt(height > 0 ? height : 1));
    // The bitmaps are copied into the lists while they are compiled.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (unsigned code = 0; code < 256; ++code)
        CompileGlyph(font.face, code, GLuint(listBase) + code);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void GLBitmapFont::SetPosition(float x, float y, float) {
    glRasterPos2f(x, y);
}
