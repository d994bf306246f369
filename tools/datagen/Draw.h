// Draw: antialiased shapes for the generator — polygon coverage masks (even-odd, several
// sub-scanlines with exact horizontal coverage), ellipses, thick lines, and colour ramps.
// Needs Image.
#pragma once

#include "tools/datagen/Image.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace datagen {

struct Point {
    float x = 0, y = 0;
};

using Contour = std::vector<Point>;

// Coverage (0..1) of the even-odd union of the contours, in a one-channel picture.
Image PolygonMask(int width, int height, const std::vector<Contour>& contours);
// Blends `color` into the picture through a coverage mask of the same size.
void FillMask(Image& image, const Image& mask, const Color& color);
// Blends a colour that varies by pixel through a coverage mask.
void FillMask(Image& image, const Image& mask, const std::function<Color(int x, int y)>& color);
void FillPolygon(Image& image, const std::vector<Contour>& contours, const Color& color);

Contour Ellipse(float cx, float cy, float rx, float ry, int segments = 48, float rotation = 0);
// A quadrilateral along a→b of the given width (widthB at b, defaults to the same).
Contour ThickLine(Point a, Point b, float width, float widthB = -1);

// Piecewise-linear colour ramp over positions in ascending order.
class ColorRamp {
  public:
    ColorRamp(std::initializer_list<std::pair<float, Color>> stops) : stops(stops) {}
    Color operator()(float t) const;

  private:
    std::vector<std::pair<float, Color>> stops;
};

float Smoothstep(float edge0, float edge1, float x);

} // namespace datagen
