// The process-wide current sound device: the real OpenAL mixer unless a test
// has put another device in its place.
#include "sound/SoundDevice.h"

#include "sound/OpenALSoundDevice.h"

namespace {

SoundDevice& RealDevice() {
    static OpenALSoundDevice device;
    return device;
}

SoundDevice* current = nullptr;

} // namespace

SoundDevice& GetSoundDevice() {
    return current ? *current : RealDevice();
}

SoundDevice* SetSoundDevice(SoundDevice* device) {
    SoundDevice* previous = &GetSoundDevice();
    current = device;
    return previous;
}
