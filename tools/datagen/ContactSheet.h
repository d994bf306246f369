// ContactSheet: one review picture of every generated picture, each scaled to fit a cell
// and labelled with its entry name; transparent pictures over a checkerboard. Needs
// Image and Lettering.
#pragma once

#include "tools/datagen/Image.h"

#include <string>
#include <vector>

namespace datagen {

struct SheetItem {
    std::string label;
    const Image* picture;
};

Image MakeContactSheet(const std::vector<SheetItem>& items, int columns = 8, int cell = 192);

} // namespace datagen
