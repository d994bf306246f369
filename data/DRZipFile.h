// DRZipFile.h — the data archive: opens a zip file, loads one entry at a time whole
// into memory and hands it to the picture decoders; the model reader (render/) and the
// sound wrappers (sound/) take their entries from it the same way. Being the JPEG and
// PNG reader itself, it decodes any number of pictures in turn. Needs minizip (unzip),
// libjpeg, libpng and platform/MessageBox.
#pragma once

#include "data/DRImage.h"
#include "data/DRJpegImage.h"
#include "data/DRJpegReader.h"
#include "data/DRPngImage.h"
#include "data/DRPngReader.h"
#include "data/Exception.h"

#include <minizip/unzip.h>

// The archive that holds everything the program shows and plays, in the working folder.
inline constexpr const char* kDataArchive = "Brakewater!.dat";

class DRZipFile : public DRJpegReader, public DRPngReader {
  public:
    // Opens the archive, or the name with ".zip" appended; throws
    // Exception("ZIP file not found.") when neither opens. A null name makes an
    // object without an archive.
    explicit DRZipFile(const char* name);
    // Closes the archive; a loaded entry is not freed.
    ~DRZipFile();

    DRZipFile(const DRZipFile&) = delete;
    DRZipFile& operator=(const DRZipFile&) = delete;

    // Loads the named entry (found without regard to ASCII letter case) into
    // entryData and entrySize; false when it is missing or cannot be read.
    bool OpenEntry(const char* name);
    // Releases the loaded entry, freeing its bytes when asked to.
    void CloseEntry(bool free);

    // A new picture (the caller deletes it) decoded as JPEG when the name contains
    // ".jpg", else as PNG when it contains ".png", else null; null when the entry is
    // missing. A bad PNG throws Exception; a fatal JPEG error ends the program.
    DRImage* LoadImage(const char* name);
    DRJpegImage* LoadJpeg(const char* name);
    DRPngImage* LoadPng(const char* name);

    // Decode the entry that is loaded now and release it. LoadJpeg and LoadPng call
    // them after OpenEntry.
    DRJpegImage* DecodeJpeg();
    DRPngImage* DecodePng();

    unzFile archive;
    unsigned char* entryData; // from malloc; null when no entry is loaded
    int entrySize;

  private:
    long long archiveBytes; // size of the archive file, bounds what an entry may claim
};
