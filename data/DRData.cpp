// DRData.cpp — releasing an owned block of bytes.
#include "data/DRData.h"

#include <cstdlib>

DRData::~DRData() {
    if (owned && data) std::free(data);
}
