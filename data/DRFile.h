// DRFile.h — a named file on disk, opened for reading and closed again.
// The name belongs to the caller and must outlive the object. Needs POSIX.
#pragma once

class DRFile {
  public:
    explicit DRFile(const char* name);
    virtual ~DRFile();

    DRFile(const DRFile&) = delete;
    DRFile& operator=(const DRFile&) = delete;

    // Opens an existing regular file for reading; true when it is open.
    bool Open();
    void Close();

    const char* name;
    int handle; // -1 while closed
};
