// DRFile.cpp — opening and closing a named file with POSIX calls.
#include "data/DRFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DRFile::DRFile(const char* name) : name(name), handle(-1) {}

DRFile::~DRFile() {
    Close();
}

bool DRFile::Open() {
    Close();
    if (!name) return false;
    handle = open(name, O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    // Only regular files count: a directory of that name is not a file to read.
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    return true;
}

void DRFile::Close() {
    if (handle >= 0) close(handle);
    handle = -1;
}
