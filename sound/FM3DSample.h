// FM3DSample: a sample positioned in 3D, with a scale on its sources' sort
// distance so that a smaller scale wins channels from farther away.
// Needs sound/FMSample.h.
#pragma once

#include "sound/FMSample.h"

class FM3DSample : public FMSample {
  public:
    FM3DSample(int size, const void* data);

    float priorityScale = 1.0f;
};
