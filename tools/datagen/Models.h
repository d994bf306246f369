// Models: the carrier and the two fighters of the archive as 3DS models built from
// procedural solids (nose or bow along +y, top along +z, right wing or starboard along +x,
// 1 unit = 1 m, origin near the middle), and the carrier's deck picture. Needs Model3DS
// and Image.
#pragma once

#include "tools/datagen/Image.h"
#include "tools/datagen/Model3DS.h"

#include <cstdint>

namespace datagen {

// The archive entry of the deck picture that carrier.3ds names as its texture map.
inline constexpr const char* kDeckPicture = "deck.jpg";

Model3DS MakeCarrier();
Model3DS MakeZero();
Model3DS MakeWildcat();

// The flight deck seen from above, bow to the right, port side at the top: RGB 2048 × 256.
Image MakeDeckPicture(uint64_t seed);

} // namespace datagen
