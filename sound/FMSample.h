// FMSample: a sound loaded into the sound device from bytes in memory (a WAV
// entry of the archive), played in 2D. Needs sound/SoundDevice.h.
#pragma once

#include "sound/SoundDevice.h"

class FMSample {
  public:
    // Copies size bytes of data into the device; bad data gives a silent, unusable handle.
    FMSample(int size, const void* data);
    ~FMSample();
    FMSample(const FMSample&) = delete;
    FMSample& operator=(const FMSample&) = delete;

    SampleHandle handle = 0;

  protected:
    FMSample() = default; // for FM3DSample, which loads in 3D mode itself
};
