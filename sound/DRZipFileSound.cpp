// The archive's sound loads: the named entry's bytes go to the sound wrapper,
// which copies what it needs, and the entry is freed right after.
// Needs data/DRZipFile.h and the FM wrappers.
#include "data/DRZipFile.h"
#include "sound/FM3DSample.h"
#include "sound/FMMusic.h"

FMSample* DRZipFile::LoadSample(const char* name) {
    if (!OpenEntry(name)) return nullptr;
    auto* sample = new FMSample(entrySize, entryData);
    CloseEntry(true);
    return sample;
}

FM3DSample* DRZipFile::Load3DSample(const char* name) {
    if (!OpenEntry(name)) return nullptr;
    auto* sample = new FM3DSample(entrySize, entryData);
    CloseEntry(true);
    return sample;
}

FMMusic* DRZipFile::LoadMusic(const char* name) {
    if (!OpenEntry(name)) return nullptr;
    auto* music = new FMMusic(entrySize, entryData);
    CloseEntry(true);
    return music;
}
