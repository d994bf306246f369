// FMMusic: loading a song into the current sound device and freeing it.
#include "sound/FMMusic.h"

FMMusic::FMMusic(int size, const void* data) {
    handle = GetSoundDevice().LoadSong(data, size);
}

FMMusic::~FMMusic() {
    GetSoundDevice().FreeSong(handle);
}
