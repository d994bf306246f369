// FontFace.cpp — matching the file, opening the library and the face, closing both.
#include "render/FontFace.h"

#include "render/FontMatcher.h"

FontFace::FontFace(const char* faceName, int weight, bool italic) {
    const FontMatch match = MatchFont(faceName, weight, italic);
    if (match.file.empty() || FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return;
    }
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
        face = nullptr;
        return;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
}

FontFace::~FontFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
}
