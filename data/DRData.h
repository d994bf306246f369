// DRData.h — a block of bytes, usually read from a file.
// Owned bytes come from malloc and are freed by the destructor. Needs nothing.
#pragma once

class DRData {
  public:
    DRData(int size, unsigned char* data, bool owned) : size(size), data(data), owned(owned) {}
    ~DRData();

    DRData(const DRData&) = delete;
    DRData& operator=(const DRData&) = delete;

    int size;
    unsigned char* data;
    bool owned;
};
