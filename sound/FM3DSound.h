// FM3DSound: a playing instance of an FM3DSample; adds nothing to FMSound.
// Needs sound/FMSound.h and sound/FM3DSample.h.
#pragma once

#include "sound/FM3DSample.h"
#include "sound/FMSound.h"

class FM3DSound : public FMSound {
  public:
    FM3DSound(int channel, FM3DSample* sample) : FMSound(channel, sample) {}
};
