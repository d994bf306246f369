// Pictures: one function per picture the generator makes. Each is deterministic from the
// seed it is given and returns a floating-point picture of the final size and channels.
// Needs Image.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>

namespace datagen {

// Outside the archive: embedded into the program.
Image MakeDialogPicture(uint64_t seed); // 200 × 50 RGB
Image MakeIcon(uint64_t seed);          // 64 × 64 RGBA

} // namespace datagen
