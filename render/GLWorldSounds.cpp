// GLWorldSounds.cpp — the frame's update of the world's positioned sounds: starting
// them, keeping their channels' priorities by distance and moving them with their
// objects. Needs the sound device.
#include "render/GLWorld.h"

#include "sound/SoundDevice.h"

// The nearest sources get the highest priorities, so that the farthest lose their
// channels first when the sound hardware runs short.
void GLWorld::UpdateSoundSources() {
    SoundDevice& device = GetSoundDevice();
    for (int i = soundSources.count - 1; i >= 0; --i) {
        GLSoundSource* source = soundSources.items[i];
        FM3DSound* sound = source->sound;
        switch (sound->UpdateState()) {
        case 0:
            device.SetPriority(sound->channel, i);
            source->UpdatePosition();
            break;
        case -1: {
            // New, failed before, or a looping sound whose channel was taken: start it.
            const SampleHandle sample = sound->sample->handle;
            device.SetSampleDefaults(sample, kKeepValue, kKeepValue, kKeepValue, i);
            const int channel = device.PlaySound(kFreeChannel, sample);
            sound->channel = channel >= 0 ? channel : -1;
            if (channel >= 0) source->UpdatePosition();
            break;
        }
        default: // stopped for good
            break;
        }
    }
}
