// DRPngImage.h — a picture decoded from PNG: grey, RGB or RGBA by its colour type.
// Needs DRImage.
#pragma once

#include "data/DRImage.h"

class DRPngImage : public DRImage {
  public:
    DRPngImage(bool hasAlpha, bool isGrey, bool owned) : DRImage(hasAlpha, isGrey, owned) {}
};
