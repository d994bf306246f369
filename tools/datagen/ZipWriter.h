// ZipWriter: writes a zip archive with minizip, every entry deflated at the highest level
// and stamped with one fixed date, so equal contents give equal bytes. Needs minizip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

class ZipWriter {
  public:
    // Opens (creates or truncates) the archive; Ok() tells whether that worked.
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool Ok() const { return zip != nullptr && !failed; }
    bool Add(const std::string& name, const std::vector<uint8_t>& bytes);
    // Writes the central directory; returns false if anything failed on the way.
    bool Close();

  private:
    void* zip = nullptr;
    bool failed = false;
};

} // namespace datagen
