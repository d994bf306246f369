// ContactSheet: thumbnails and labels on a grid; see ContactSheet.h.
#include "tools/datagen/ContactSheet.h"

#include "tools/datagen/Draw.h"
#include "tools/datagen/Lettering.h"

#include <algorithm>
#include <cmath>

namespace datagen {

Image MakeContactSheet(const std::vector<SheetItem>& items, int columns, int cell) {
    const int label = 18, pad = 8;
    int rows = std::max(1, int((items.size() + columns - 1) / columns));
    int cw = cell + 2 * pad, ch = cell + label + 2 * pad;
    Image sheet(columns * cw, rows * ch, 3);
    sheet.Fill(Rgb(40, 40, 44));
    Lettering font("DejaVu Sans:bold");
    font.SetSize(12, 12);
    Image text(sheet.width, sheet.height, 1);
    for (size_t i = 0; i < items.size(); ++i) {
        int cx = int(i % columns) * cw + pad, cy = int(i / columns) * ch + pad;
        const Image& pic = *items[i].picture;
        float scale = std::min(1.0f, std::min(float(cell) / pic.width, float(cell) / pic.height));
        int w = std::max(1, int(std::lround(pic.width * scale))),
            h = std::max(1, int(std::lround(pic.height * scale)));
        Image thumb = scale < 1 ? Resize(pic, w, h) : pic;
        int ox = cx + (cell - w) / 2, oy = cy + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Color c = thumb.Get(x, y);
                bool light = ((x / 8) + (y / 8)) % 2 == 0;
                Color back = light ? Rgb(200, 200, 200) : Rgb(150, 150, 150);
                sheet.Set(ox + x, oy + y, Mix(back, Color{c.r, c.g, c.b, 1}, c.a));
            }
        float tw = font.Measure(items[i].label);
        font.Draw(text, items[i].label, cx + std::max(0.0f, (cell - tw) / 2), float(cy + cell + label - 4));
    }
    FillMask(sheet, text, Rgb(235, 235, 235));
    return sheet;
}

} // namespace datagen
