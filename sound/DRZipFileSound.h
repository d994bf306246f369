// DRZipFileSound.h — the sound wrappers made from archive entries: the named entry's
// bytes go to the wrapper, which copies what it needs, and the entry is freed right
// after. Needs data/DRZipFile.h; the caller deletes what it gets.
#pragma once

class DRZipFile;
class FMSample;
class FM3DSample;
class FMMusic;

// Null when the archive has no such entry.
FMSample* LoadSample(DRZipFile& archive, const char* name);
FM3DSample* Load3DSample(DRZipFile& archive, const char* name);
FMMusic* LoadMusic(DRZipFile& archive, const char* name);
