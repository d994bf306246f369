// DRDataFile.h — a file on disk read whole into a DRData block (compiled scripts).
// Needs DRFile and DRData.
#pragma once

#include "data/DRData.h"
#include "data/DRFile.h"

class DRDataFile : public DRFile {
  public:
    explicit DRDataFile(const char* name) : DRFile(name) {}

    // The whole file as a new owned block (the caller deletes it), or null when the
    // file cannot be opened. The size is the number of bytes actually read.
    DRData* Read();
};
