// FMSample and FM3DSample: loading samples into the current sound device in
// 2D or 3D mode and freeing them.
#include "sound/FM3DSample.h"

FMSample::FMSample(int size, const void* data) {
    handle = GetSoundDevice().LoadSample(kFreeChannel, data, kSample2D | kSampleFromMemory, size);
}

FMSample::~FMSample() {
    GetSoundDevice().FreeSample(handle);
}

FM3DSample::FM3DSample(int size, const void* data) {
    handle = GetSoundDevice().LoadSample(kFreeChannel, data, kSampleHardware3D | kSampleFromMemory, size);
}
