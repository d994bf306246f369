// Shapes: outlines shared by several pictures — a rounded rectangle, a fighter seen from
// above, a carrier's side silhouette. Needs Draw.
#pragma once

#include "tools/datagen/Draw.h"

namespace datagen {

Contour RoundedRect(float x0, float y0, float x1, float y1, float radius);
// Fighter seen from above, nose towards -y, fitting in [-1, 1]², scaled, turned by
// `angle` (radians, clockwise on screen) and moved to (cx, cy).
Contour FighterTopView(float cx, float cy, float scale, float angle);
// Carrier seen from the side, bow to the right, waterline at y = baseY; `length` in pixels.
std::vector<Contour> CarrierSideView(float x, float baseY, float length);

} // namespace datagen
