// FMMusic: a song (standard MIDI file) loaded into the sound device from
// bytes in memory. Play, stop and volume go through GetSoundDevice() with
// the handle. Needs sound/SoundDevice.h.
#pragma once

#include "sound/SoundDevice.h"

class FMMusic {
  public:
    // Copies size bytes of data; bad data gives a silent, unusable handle.
    FMMusic(int size, const void* data);
    ~FMMusic();
    FMMusic(const FMMusic&) = delete;
    FMMusic& operator=(const FMMusic&) = delete;

    SongHandle handle = 0;
};
