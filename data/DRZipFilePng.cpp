// DRZipFilePng.cpp — decoding the loaded entry as an 8-bit PNG picture with libpng.
// Palette and grey + alpha pictures are expanded in place, back to front. Errors
// show a "PNG" box and throw; reading past the entry's end is such an error.
#include "data/DRZipFile.h"

#include "platform/MessageBox.h"

#include <cstdlib>
#include <cstring>
#include <png.h>

namespace {
void ReadPng(png_structp png, png_bytep out, size_t length) {
    // The io pointer is the archive in its role as PNG reader.
    auto* archive = static_cast<DRZipFile*>(static_cast<DRPngReader*>(png_get_io_ptr(png)));
    const unsigned char* end = archive->entryData + archive->entrySize;
    if (!archive->readPosition || length > static_cast<size_t>(end - archive->readPosition))
        png_error(png, "Read Error");
    std::memcpy(out, archive->readPosition, length);
    archive->readPosition += length;
}

void PngError(png_structp png, png_const_charp text) {
    ShowMessageBox(text, "PNG", MessageBoxIcon::Error);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp text) {
    ShowMessageBox(text, "PNG", MessageBoxIcon::Warning);
}

// Palette indices at the start of each row become 3 or 4 bytes per pixel.
void ExpandPalette(png_bytep* rows, int width, int height, int bytesPerPixel, png_colorp palette,
                   int paletteCount, png_bytep transparency, int transparencyCount) {
    for (int y = 0; y < height; ++y) {
        unsigned char* row = rows[y];
        for (int x = width - 1; x >= 0; --x) {
            const int index = row[x];
            unsigned char* out = row + static_cast<size_t>(x) * bytesPerPixel;
            // An index beyond the palette is bad data; it shows as black.
            const bool known = palette && index < paletteCount;
            out[0] = known ? palette[index].red : 0;
            out[1] = known ? palette[index].green : 0;
            out[2] = known ? palette[index].blue : 0;
            if (bytesPerPixel == 4) out[3] = index < transparencyCount ? transparency[index] : 255;
        }
    }
}

void ExpandGreyAlpha(png_bytep* rows, int width, int height) {
    for (int y = 0; y < height; ++y) {
        unsigned char* row = rows[y];
        for (int x = width - 1; x >= 0; --x) {
            const unsigned char grey = row[2 * x];
            const unsigned char alpha = row[2 * x + 1];
            unsigned char* out = row + 4 * static_cast<size_t>(x);
            out[0] = out[1] = out[2] = grey;
            out[3] = alpha;
        }
    }
}
} // namespace

DRPngImage* DRZipFile::DecodePng() {
    readPosition = entryData;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        CloseEntry(true);
        Exception::Raise("png_create_read_struct");
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        CloseEntry(true);
        Exception::Raise("png_create_info_struct (read_info_ptr)");
    }
    png_infop endInfo = png_create_info_struct(png);
    if (!endInfo) {
        png_destroy_read_struct(&png, &info, nullptr);
        CloseEntry(true);
        Exception::Raise("png_create_info_struct (end_info_ptr)");
    }

    // Volatile: libpng jumps back to the setjmp below on errors.
    DRPngImage* volatile image = nullptr;
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    const char* volatile failure = "PNG Read Error";
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        std::free(rows);
        std::free(pixels);
        delete image;
        readPosition = nullptr;
        CloseEntry(true);
        Exception::Raise(failure);
    }

    png_set_read_fn(png, static_cast<DRPngReader*>(this), ReadPng);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    if (bitDepth != 8) {
        ShowMessageBox("PNG bit depth not supported", "PNG Error", MessageBoxIcon::Error);
        failure = "PNG";
        png_longjmp(png, 1);
    }
    png_colorp palette = nullptr;
    int paletteCount = 0;
    png_bytep transparency = nullptr;
    int transparencyCount = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        image = new DRPngImage(false, true, true);
        break;
    case PNG_COLOR_TYPE_RGB:
        image = new DRPngImage(false, false, true);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_get_PLTE(png, info, &palette, &paletteCount);
        png_get_tRNS(png, info, &transparency, &transparencyCount, nullptr);
        if (!transparency) transparencyCount = 0;
        image = new DRPngImage(transparencyCount > 0, false, true);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        image = new DRPngImage(true, false, true);
        break;
    default:
        ShowMessageBox("PNG format not supported", "PNG Error", MessageBoxIcon::Error);
        failure = "PNG";
        png_longjmp(png, 1);
    }

    const int bytesPerPixel = image->BytesPerPixel();
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
    pixels = static_cast<unsigned char*>(std::malloc(stride * height + 1));
    rows = static_cast<png_bytep*>(std::malloc((height ? height : 1) * sizeof(png_bytep)));
    if (!pixels || !rows) png_error(png, "Out of memory");
    for (size_t y = 0; y < height; ++y)
        rows[y] = pixels + y * stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        ExpandPalette(rows, image->width, image->height, bytesPerPixel, palette, paletteCount, transparency,
                      transparencyCount);
    else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        ExpandGreyAlpha(rows, image->width, image->height);

    png_destroy_read_struct(&png, &info, &endInfo);
    std::free(rows);
    DRPngImage* result = image;
    result->AttachPixels(pixels);
    readPosition = nullptr;
    CloseEntry(true);
    return result;
}
