// Pictures: one function per picture the generator makes. Each is deterministic from the
// seed it is given and returns a floating-point picture of the final size and channels.
// Needs Image.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>

namespace datagen {

// Outside the archive: embedded into the program.
Image MakeDialogPicture(uint64_t seed);       // 200 × 50 RGB
Image MakeIcon(uint64_t seed, int size = 64); // size × size RGBA; the window's is 64
// The sizes of the icon a desktop menu looks for (the XDG icon theme's usual sizes).
inline constexpr int kDesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Islands: grey 256 × 256 height maps and RGB 512 × 512 colour maps.
Image MakeIslandHeights(int index, uint64_t seed);
Image SmoothIslandHeights(int index, uint64_t seed);
Image MakeIslandColours(int index, uint64_t seed);

// Sky box faces, RGB 512 × 512: 0 top, 1 side x = +100, 2 z = +100, 3 x = -100, 4 z = -100.
Image MakeSkyFace(int face, uint64_t seed);

// Sea, RGB 256 × 256: frame 0..15 of the loop.
Image MakeWaterFrame(int frame, uint64_t seed);
// Ground detail, RGB 256 × 256, mid grey on average.
Image MakeDetail(uint64_t seed);

// Tree atlases, RGBA 256 × 256, 2 × 2 tiles: kind 0 conifers, 1 broad-leaved, 2 palms.
Image MakeTrees(int kind, uint64_t seed);

// Overlay font, grey 256 × 256: 16 × 16 cells of 16 × 16 pixels, cell k = code 32 + k.
Image MakeFont(uint64_t seed);

// Effects on black: halo RGB 256², flare tiles RGB 256², fire and smoke grey 128², star
// atlas RGB 512² (4 × 4 tiles).
Image MakeLight(uint64_t seed);
Image MakeLensFlares(uint64_t seed);
Image MakeFire(uint64_t seed);
Image MakeSmoke(uint64_t seed);
Image MakeStars(uint64_t seed);

// Splash picture, RGB 512 × 384: the title over a dusk sea, edges fading to black.
Image MakeLoading(uint64_t seed);

} // namespace datagen
