// FontPicture: the overlay font, 16 × 16 cells of 16 × 16 pixels, cell k holding the
// Latin-1 character 32 + k in bold monospace, white on grey-level black, each glyph within
// the left 10 pixels of its cell (the text advance) on one baseline. Glyphs too tall for
// the cell (accented capitals) are drawn a little shorter on the same baseline.
// Needs Lettering.
#include "tools/datagen/Lettering.h"
#include "tools/datagen/Pictures.h"

#include <algorithm>

namespace datagen {

namespace {

constexpr int kCell = 16, kAdvance = 10, kBaseline = 12;

bool Printable(unsigned code) {
    return (code >= 33 && code <= 126) || (code >= 161 && code <= 255);
}

} // namespace

Image MakeFont(uint64_t) {
    Image image(kCell * 16, kCell * 16, 1, 0.0f);
    Lettering font("DejaVu Sans Mono:bold");
    font.SetHinting(true);
    for (int k = 0; k < 256; ++k) {
        unsigned code = 32 + k;
        if (!Printable(code)) continue;
        // Shrink until the ink fits the cell: 10 pixels wide, rows 0 .. 15.
        float w = 15.5f, h = 15.0f;
        GlyphBox box;
        for (int tries = 0; tries < 12; ++tries) {
            font.SetSize(w, h);
            box = font.Box(code);
            bool wide = box.right - box.left + 1 > kAdvance;
            bool tall = kBaseline + box.top < 0 || kBaseline + box.bottom > kCell - 1;
            if (box.empty || (!wide && !tall)) break;
            if (wide) w -= 0.5f;
            if (tall) h -= 0.75f;
        }
        if (box.empty) continue;
        // Centre the ink in the advance.
        int ink = box.right - box.left + 1;
        int x = (kAdvance - ink) / 2 - box.left;
        int ox = (k % 16) * kCell, oy = (k / 16) * kCell;
        Image cell(kCell, kCell, 1, 0.0f);
        font.DrawGlyph(cell, code, float(x), float(kBaseline));
        for (int y = 0; y < kCell; ++y)
            for (int cx = 0; cx < kAdvance; ++cx)
                image.At(ox + cx, oy + y)[0] = cell.At(cx, y)[0];
    }
    return image;
}

} // namespace datagen
