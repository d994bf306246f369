// ZipWriter: minizip's zip.h with fixed time stamps; see ZipWriter.h.
#include "tools/datagen/ZipWriter.h"

#include <cstring>
#include <minizip/zip.h>
#include <zlib.h>

namespace datagen {

ZipWriter::ZipWriter(const std::string& path) {
    zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
}

ZipWriter::~ZipWriter() {
    if (zip) zipClose(static_cast<zipFile>(zip), nullptr);
}

bool ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!Ok()) return false;
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    // 1 June 2002, noon: any fixed date keeps the archive reproducible.
    info.tmz_date.tm_year = 2002;
    info.tmz_date.tm_mon = 5;
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_hour = 12;
    auto* z = static_cast<zipFile>(zip);
    if (zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) !=
            ZIP_OK ||
        zipWriteInFileInZip(z, bytes.data(), unsigned(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(z) != ZIP_OK)
        failed = true;
    return !failed;
}

bool ZipWriter::Close() {
    if (!zip) return false;
    bool ok = zipClose(static_cast<zipFile>(zip), nullptr) == ZIP_OK && !failed;
    zip = nullptr;
    return ok;
}

} // namespace datagen
