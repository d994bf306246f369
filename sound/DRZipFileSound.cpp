// DRZipFileSound.cpp — the archive's sound loads: the named entry's bytes go to the
// sound wrapper, which copies what it needs, and the entry is freed right after.
// Needs data/DRZipFile.h and the FM wrappers.
#include "sound/DRZipFileSound.h"

#include "data/DRZipFile.h"
#include "sound/FM3DSample.h"
#include "sound/FMMusic.h"

namespace {
// Builds the wrapper from the loaded entry and frees the entry.
template <class Wrapper> Wrapper* LoadEntry(DRZipFile& archive, const char* name) {
    if (!archive.OpenEntry(name)) return nullptr;
    auto* made = new Wrapper(archive.entrySize, archive.entryData);
    archive.CloseEntry(true);
    return made;
}
} // namespace

FMSample* LoadSample(DRZipFile& archive, const char* name) {
    return LoadEntry<FMSample>(archive, name);
}

FM3DSample* Load3DSample(DRZipFile& archive, const char* name) {
    return LoadEntry<FM3DSample>(archive, name);
}

FMMusic* LoadMusic(DRZipFile& archive, const char* name) {
    return LoadEntry<FMMusic>(archive, name);
}
