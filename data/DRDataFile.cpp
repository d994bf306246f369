// DRDataFile.cpp — reading a whole file into memory.
#include "data/DRDataFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

DRData* DRDataFile::Read() {
    if (!Open()) return nullptr;
    struct stat info;
    if (fstat(handle, &info) != 0 || info.st_size < 0 || info.st_size > INT_MAX) {
        Close();
        return nullptr;
    }
    const size_t wanted = static_cast<size_t>(info.st_size);
    auto* bytes = static_cast<unsigned char*>(std::malloc(wanted ? wanted : 1));
    if (!bytes) {
        Close();
        return nullptr;
    }
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(handle, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    Close();
    return new DRData(static_cast<int>(got), bytes, true);
}
