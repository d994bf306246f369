// DRZipFile.cpp — opening the archive, loading and releasing entries, and choosing
// the picture decoder by the entry name.
#include "data/DRZipFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
// Case-insensitive name comparison in minizip's numbering (its "default" would be
// case-sensitive on this system).
constexpr int kCaseInsensitive = 2;
// Deflate cannot expand data by more than about 1032:1; an entry claiming more is
// corrupt, and refusing it keeps a hostile directory from asking for gigabytes.
constexpr unsigned long long kMaxInflateRatio = 1032;

long long FileBytes(const char* name) {
    struct stat info;
    if (stat(name, &info) != 0) return 0;
    return static_cast<long long>(info.st_size);
}
} // namespace

DRZipFile::DRZipFile(const char* name) : archive(nullptr), entryData(nullptr), entrySize(0), archiveBytes(0) {
    if (!name) return;
    archive = unzOpen(name);
    if (archive) {
        archiveBytes = FileBytes(name);
        return;
    }
    static const char kSuffix[] = ".zip";
    char retry[512];
    const size_t length = std::strlen(name);
    if (length + sizeof(kSuffix) > sizeof(retry)) Exception::Raise("ZIP file not found.");
    std::memcpy(retry, name, length);
    std::memcpy(retry + length, kSuffix, sizeof(kSuffix));
    archive = unzOpen(retry);
    if (!archive) Exception::Raise("ZIP file not found.");
    archiveBytes = FileBytes(retry);
}

DRZipFile::~DRZipFile() {
    if (archive) unzClose(archive);
}

bool DRZipFile::OpenEntry(const char* name) {
    if (!archive || !name) return false;
    if (unzLocateFile(archive, name, kCaseInsensitive) != UNZ_OK) return false;
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;

    unz_file_info info;
    if (unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        unzCloseCurrentFile(archive);
        return false;
    }
    const unsigned long long packed = info.compressed_size;
    const unsigned long long size = info.uncompressed_size;
    if (packed > static_cast<unsigned long long>(archiveBytes) || size > INT_MAX ||
        size > packed * kMaxInflateRatio + 1024) {
        unzCloseCurrentFile(archive);
        return false;
    }
    // Zero-filled, so a short inflation hands the consumer zeros rather than
    // uninitialised bytes; never null, so an empty entry still opens.
    auto* bytes = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (!bytes) {
        unzCloseCurrentFile(archive);
        return false;
    }
    if (size) unzReadCurrentFile(archive, bytes, static_cast<unsigned>(size));
    entryData = bytes;
    entrySize = static_cast<int>(size);
    return true;
}

void DRZipFile::CloseEntry(bool free) {
    if (entryData) {
        if (free) std::free(entryData);
        entryData = nullptr;
        entrySize = 0;
    }
    if (archive) unzCloseCurrentFile(archive); // a checksum mismatch is not acted upon
}

DRImage* DRZipFile::LoadImage(const char* name) {
    if (!name) return nullptr;
    if (std::strstr(name, ".jpg")) return LoadJpeg(name);
    if (std::strstr(name, ".png")) return LoadPng(name);
    return nullptr;
}

DRJpegImage* DRZipFile::LoadJpeg(const char* name) {
    if (!OpenEntry(name)) return nullptr;
    return DecodeJpeg();
}

DRPngImage* DRZipFile::LoadPng(const char* name) {
    if (!OpenEntry(name)) return nullptr;
    return DecodePng();
}
