// Preview: a small software ray caster that shows the generated sky, sea, islands and
// trees together from a few viewpoints, so the pictures can be judged where they are used.
// A review aid only; nothing of it goes into the archive. Needs the picture makers.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>

namespace datagen {

// Renders view 0..2 (an island close up, the sea towards the sun, the palm island).
Image RenderPreview(int view, uint64_t seed, int width = 640, int height = 360);

} // namespace datagen
