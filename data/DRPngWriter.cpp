// DRPngWriter.cpp — PNG encoding with libpng. libpng reports errors by a long jump:
// everything that owns memory is made before the jump point, and the error text is
// copied out before jumping.
#include "data/DRPngWriter.h"

#include "data/DRImage.h"

#include <cerrno>
#include <cstring>
#include <png.h>
#include <vector>

namespace {
struct ErrorText {
    char text[256] = "";
};

void OnError(png_structp png, png_const_charp text) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", text ? text : "libpng error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

int ColourType(int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    case 4:
        return PNG_COLOR_TYPE_RGBA;
    default:
        return -1;
    }
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}
} // namespace

bool DRPngWriter::Write(std::FILE* file, const Picture& picture, std::string* error) {
    const int colourType = ColourType(picture.channels);
    if (!file) return Fail(error, "no file");
    if (colourType < 0 || !picture.pixels || picture.width <= 0 || picture.height <= 0 ||
        unsigned(picture.width) > kMaxImageSide || unsigned(picture.height) > kMaxImageSide)
        return Fail(error, "not a picture that can be written");

    const size_t rowBytes = size_t(picture.width) * size_t(picture.channels);
    std::vector<png_bytep> rows(size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const int source = picture.bottomUp ? picture.height - 1 - y : y;
        rows[size_t(y)] = const_cast<png_bytep>(picture.pixels + size_t(source) * rowBytes);
    }

    ErrorText failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!png) return Fail(error, "out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Fail(error, "out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Fail(error, failure.text);
    }
    png_init_io(png, file);
    // Screenshots are taken between two frames: favour speed over the last few percent.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file)) return Fail(error, std::strerror(errno));
    return true;
}

bool DRPngWriter::WriteFile(const std::string& path, const Picture& picture, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail(error, path + ": " + std::strerror(errno));
    bool written = Write(file, picture, error);
    if (std::fclose(file) != 0 && written) written = Fail(error, path + ": " + std::strerror(errno));
    if (!written) std::remove(path.c_str());
    return written;
}
