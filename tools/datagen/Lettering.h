// Lettering: text and single glyphs rendered into coverage masks with FreeType, from a
// font that fontconfig finds by pattern (e.g. "Liberation Sans:bold"). Needs FreeType and
// fontconfig.
#pragma once

#include "tools/datagen/Image.h"

#include <memory>
#include <string>

namespace datagen {

struct GlyphBox {
    int left = 0, top = 0, right = 0, bottom = 0; // ink bounds relative to the pen on the baseline (y down)
    bool empty = true;
};

class Lettering {
  public:
    // Throws std::runtime_error when no font matches or FreeType cannot load it.
    explicit Lettering(const std::string& pattern);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    // Pixel size of the em square, horizontally and vertically.
    void SetSize(float width, float height);
    // Shears glyphs to the right by `slant` (0.2 for a mild italic).
    void SetSlant(float slant);
    // Grid-fitted outlines: crisper at small sizes, less faithful at large ones.
    void SetHinting(bool on);
    const std::string& File() const { return file; }

    // Horizontal advance of a Latin-1 text in pixels, with kerning.
    float Measure(const std::string& latin1);
    // Ink box of one character at the current size.
    GlyphBox Box(unsigned code);
    // Draws the text into a one-channel mask (taking the maximum coverage), pen starting at
    // x on the baseline y; returns the end pen position.
    float Draw(Image& mask, const std::string& latin1, float x, float y);
    void DrawGlyph(Image& mask, unsigned code, float x, float y);

  private:
    struct Face;
    std::unique_ptr<Face> face;
    std::string file;
};

} // namespace datagen
