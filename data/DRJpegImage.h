// DRJpegImage.h — a picture decoded from JPEG: always three bytes per pixel.
// Needs DRImage.
#pragma once

#include "data/DRImage.h"

class DRJpegImage : public DRImage {
  public:
    explicit DRJpegImage(bool owned) : DRImage(false, false, owned) {}
};
