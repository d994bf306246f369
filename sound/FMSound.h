// FMSound: one playing instance of a sample on a device channel.
// channel >= 0: playing on it; -1: waiting to be started; -2: stopped.
// The sample is not owned. Needs sound/FMSample.h.
#pragma once

#include "sound/FMSample.h"

class FMSound {
  public:
    FMSound(int channel, FMSample* sample) : channel(channel), sample(sample) {}
    ~FMSound();
    FMSound(const FMSound&) = delete;
    FMSound& operator=(const FMSound&) = delete;

    // Starts the sample on any free channel at the highest default priority;
    // without a channel the sound stays as it was.
    void Play();
    void SetVolume(int volume); // 0-255
    void Stop();
    // 0 playing, -1 waiting (also a looping sound whose channel was taken), -2 stopped.
    int UpdateState();

    int channel;
    FMSample* sample;
};
