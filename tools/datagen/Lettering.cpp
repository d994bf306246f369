// Lettering: FreeType glyph rendering into masks; see Lettering.h.
#include "tools/datagen/Lettering.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <stdexcept>
#include FT_FREETYPE_H

namespace datagen {

struct Lettering::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float slant = 0;
    bool hinting = false;
};

namespace {

std::string FindFont(const std::string& pattern) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    std::string path;
    if (pat) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(config);
    return path;
}

} // namespace

Lettering::Lettering(const std::string& pattern) : face(std::make_unique<Face>()) {
    file = FindFont(pattern);
    if (file.empty()) throw std::runtime_error("no font for " + pattern);
    if (FT_Init_FreeType(&face->library)) throw std::runtime_error("FreeType");
    if (FT_New_Face(face->library, file.c_str(), 0, &face->face)) {
        FT_Done_FreeType(face->library);
        throw std::runtime_error("cannot load " + file);
    }
    SetSize(16, 16);
}

Lettering::~Lettering() {
    FT_Done_Face(face->face);
    FT_Done_FreeType(face->library);
}

void Lettering::SetSize(float width, float height) {
    FT_Set_Char_Size(face->face, FT_F26Dot6(std::lround(width * 64)), FT_F26Dot6(std::lround(height * 64)),
                     72, 72);
}

void Lettering::SetSlant(float slant) {
    face->slant = slant;
}

void Lettering::SetHinting(bool on) {
    face->hinting = on;
}

namespace {

// Loads and renders a glyph with the sub-pixel offset of the pen and the slant.
FT_GlyphSlot Render(FT_Face face, float slant, bool hinting, unsigned code, float x, float y) {
    FT_Matrix m = {0x10000, FT_Fixed(std::lround(slant * 0x10000)), 0, 0x10000};
    FT_Vector delta = {FT_Pos(std::lround((x - std::floor(x)) * 64)),
                       -FT_Pos(std::lround((y - std::floor(y)) * 64))};
    FT_Set_Transform(face, &m, &delta);
    FT_UInt index = FT_Get_Char_Index(face, code);
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinting ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(face, index, flags) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return nullptr;
    return face->glyph;
}

} // namespace

float Lettering::Measure(const std::string& text) {
    float pen = 0;
    FT_UInt previous = 0;
    FT_Set_Transform(face->face, nullptr, nullptr);
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face->face, ch);
        if (previous && index) {
            FT_Vector k;
            FT_Get_Kerning(face->face, previous, index, FT_KERNING_UNFITTED, &k);
            pen += k.x / 64.0f;
        }
        if (!FT_Load_Glyph(face->face, index, FT_LOAD_NO_HINTING))
            pen += face->face->glyph->advance.x / 64.0f;
        previous = index;
    }
    return pen;
}

GlyphBox Lettering::Box(unsigned code) {
    GlyphBox box;
    FT_GlyphSlot g = Render(face->face, face->slant, face->hinting, code, 0, 0);
    if (!g || g->bitmap.width == 0 || g->bitmap.rows == 0) return box;
    int w = int(g->bitmap.width), h = int(g->bitmap.rows);
    box.left = w, box.top = h, box.right = -1, box.bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (g->bitmap.buffer[y * g->bitmap.pitch + x] > 24) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    if (box.right < 0) return GlyphBox{};
    box.left += g->bitmap_left;
    box.right += g->bitmap_left;
    box.top -= g->bitmap_top;
    box.bottom -= g->bitmap_top;
    box.empty = false;
    return box;
}

void Lettering::DrawGlyph(Image& mask, unsigned code, float x, float y) {
    FT_GlyphSlot g = Render(face->face, face->slant, face->hinting, code, x, y);
    if (!g) return;
    int ox = int(std::floor(x)) + g->bitmap_left, oy = int(std::floor(y)) - g->bitmap_top;
    for (int row = 0; row < int(g->bitmap.rows); ++row)
        for (int col = 0; col < int(g->bitmap.width); ++col) {
            int px = ox + col, py = oy + row;
            if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
            float v = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
            float* p = mask.At(px, py);
            p[0] = std::max(p[0], v);
        }
}

float Lettering::Draw(Image& mask, const std::string& text, float x, float y) {
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face->face, ch);
        if (previous && index) {
            FT_Vector k;
            FT_Get_Kerning(face->face, previous, index, FT_KERNING_UNFITTED, &k);
            x += k.x / 64.0f;
        }
        DrawGlyph(mask, ch, x, y);
        x += face->face->glyph->advance.x / 64.0f;
        previous = index;
    }
    return x;
}

} // namespace datagen
