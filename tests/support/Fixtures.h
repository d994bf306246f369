// Fixtures.h — fixture files made by tests: a scratch folder, zip archives written
// with minizip, and PNG and JPEG pictures encoded in memory by the content generator's
// encoders. Needs minizip (zip), libpng and the generator library. PNG files are read
// back with libpng's own simple reader, independent of the program's.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& file) const { return path + "/" + file; }

    std::string path;
};

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false; // stored as is instead of deflated
};

// Writes a zip archive of the entries; false when minizip fails.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

struct PngColour {
    unsigned char red, green, blue;
};

// A PNG picture: rows top first, packed as libpng takes them for the colour type
// and bit depth (16-bit samples big-endian, sub-byte samples packed high bits first).
struct PngPicture {
    PngPicture() = default;
    PngPicture(int width, int height, int colourType, int bitDepth, std::vector<unsigned char> samples = {},
               std::vector<PngColour> palette = {}, std::vector<unsigned char> transparency = {})
        : width(width), height(height), colourType(colourType), bitDepth(bitDepth),
          samples(std::move(samples)), palette(std::move(palette)), transparency(std::move(transparency)) {}

    int width = 0;
    int height = 0;
    int colourType = 2; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    std::vector<unsigned char> samples;
    std::vector<PngColour> palette;
    std::vector<unsigned char> transparency; // tRNS entries for palette pictures
    bool interlaced = false;
};

std::string EncodePng(const PngPicture& picture);

// A baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components, rows top first. CMYK
// samples are taken as stored (inverted, 255 = no ink) and written as CMYK or, with
// `ycck`, converted to YCCK; both carry the Adobe marker.
std::string EncodeJpeg(int width, int height, int components, const std::vector<unsigned char>& samples,
                       int quality = 95, bool progressive = false, bool ycck = false);

// A PNG file read as it is stored: 8-bit samples, `channels` a pixel (1 grey, 2 grey +
// alpha, 3 RGB, 4 RGBA), rows top first. Width 0 when the file is missing or not a
// complete PNG.
struct PngFile {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
    const unsigned char* At(int x, int y) const {
        return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
    }
};
PngFile ReadPngFile(const std::string& path);
