// DRPngReader.h — the PNG decoder's read position inside the archive's loaded entry.
// A mixin of DRZipFile. Needs nothing.
#pragma once

class DRPngReader {
  public:
    DRPngReader() : readPosition(nullptr) {}

    const unsigned char* readPosition;
};
