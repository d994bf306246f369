// Fixtures.cpp — scratch folders, zip writing with minizip, PNG and JPEG pictures
// through the content generator's encoders.
#include "support/Fixtures.h"

#include "tools/datagen/Codec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <minizip/zip.h>
#include <png.h>
#include <sstream>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bwtest-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        const int method = entry.stored ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!entry.bytes.empty() &&
            zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) != ZIP_OK)
            ok = false;
        if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    return ok;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The generator's encoders write the pictures; here they are only handed over.
std::string EncodePng(const PngPicture& picture) {
    datagen::PngRaster raster;
    raster.width = picture.width;
    raster.height = picture.height;
    raster.colourType = picture.colourType;
    raster.bitDepth = picture.bitDepth;
    raster.samples = picture.samples;
    for (const PngColour& c : picture.palette)
        raster.palette.insert(raster.palette.end(), {c.red, c.green, c.blue});
    raster.transparency = picture.transparency;
    raster.interlaced = picture.interlaced;
    const std::vector<uint8_t> bytes = datagen::EncodePng(raster);
    return std::string(bytes.begin(), bytes.end());
}

std::string EncodeJpeg(int width, int height, int components, const std::vector<unsigned char>& samples,
                       int quality, bool progressive, bool ycck) {
    const std::vector<uint8_t> bytes =
        datagen::EncodeJpeg(width, height, components, samples.data(), quality, progressive, ycck);
    return std::string(bytes.begin(), bytes.end());
}

PngFile ReadPngFile(const std::string& path) {
    PngFile file;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return file;
    // Keep the stored layout, as 8-bit samples.
    image.format &= PNG_FORMAT_FLAG_ALPHA | PNG_FORMAT_FLAG_COLOR;
    const int channels = int(PNG_IMAGE_SAMPLE_CHANNELS(image.format));
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return file;
    }
    file.width = int(image.width);
    file.height = int(image.height);
    file.channels = channels;
    file.pixels = std::move(pixels);
    return file;
}
