// FMSound: starting, stopping and following one sound on a device channel.
// Needs the current sound device.
#include "sound/FMSound.h"

FMSound::~FMSound() {
    if (channel >= 0) GetSoundDevice().StopSound(channel);
    channel = -2;
}

void FMSound::Play() {
    SoundDevice& device = GetSoundDevice();
    device.SetSampleDefaults(sample->handle, kKeepValue, kKeepValue, kKeepValue, 255);
    channel = device.PlaySound(kFreeChannel, sample->handle);
}

void FMSound::SetVolume(int volume) {
    if (channel >= 0) GetSoundDevice().SetVolume(channel, volume);
}

void FMSound::Stop() {
    if (channel >= 0) GetSoundDevice().StopSound(channel);
    channel = -2;
}

int FMSound::UpdateState() {
    if (channel < 0) return channel;
    SoundDevice& device = GetSoundDevice();
    if (device.GetCurrentSample(channel) == sample->handle) {
        if (device.IsPlaying(channel)) return 0;
        channel = -2;
    } else {
        // Another sound took the channel: a looping sound waits to be restarted.
        channel = (device.GetSampleMode(sample->handle) & kLoopNormal) ? -1 : -2;
    }
    return channel;
}
