// FontFace.h — a FreeType face opened from the file fontconfig matches for a face name,
// weight and slant, with the Unicode character map selected; the face and its library
// are closed when it goes. Shared by the fonts that build their glyphs from FreeType.
// Needs FreeType and fontconfig.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

class FontFace {
  public:
    // Weight 100–900 (700 bold). A face that cannot be opened leaves `face` null.
    FontFace(const char* faceName, int weight, bool italic);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    explicit operator bool() const { return face != nullptr; }

    FT_Face face = nullptr;

  private:
    FT_Library library = nullptr;
};
