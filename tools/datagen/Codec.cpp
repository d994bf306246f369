// Codec: libpng and libjpeg to and from memory; see Codec.h.
#include "tools/datagen/Codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace datagen {

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}
void QuietWarning(png_structp, png_const_charp) {}

struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + length > src->bytes->size()) png_error(png, "truncated PNG");
    std::memcpy(data, src->bytes->data() + src->at, length);
    src->at += length;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    err->mgr.format_message(info, err->message);
    longjmp(err->jump, 1);
}

bool DecodePng(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    PngSource src{&bytes, 0};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "bad PNG";
        return false;
    }
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    int type = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 || (type & PNG_COLOR_MASK_PALETTE)) png_error(png, "unsupported");
    int channels = png_get_channels(png, info);
    pixels.resize(size_t(width) * height * channels);
    rows.resize(height);
    for (int y = 0; y < height; ++y)
        rows[y] = pixels.data() + size_t(y) * width * channels;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (channels == 2) {
        error = "grey with alpha is not used";
        return false;
    }
    image = Image(width, height, channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        image.data[i] = pixels[i] / 255.0f;
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        error = err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Image out(int(info.output_width), int(info.output_height), 3);
    std::vector<uint8_t> row(size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        int y = int(info.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (size_t i = 0; i < row.size(); ++i)
            out.At(0, y)[i] = row[i] / 255.0f;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image = std::move(out);
    return true;
}

} // namespace

std::vector<uint8_t> EncodePng(const PngRaster& raster) {
    // Everything with a destructor exists before the setjmp, which libpng may jump to.
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(size_t(raster.height > 0 ? raster.height : 0));
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < raster.palette.size(); i += 3)
        palette.push_back(png_color{raster.palette[i], raster.palette[i + 1], raster.palette[i + 2]});
    const size_t stride = rows.empty() ? 0 : raster.samples.size() / rows.size();
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(raster.samples.data()) + y * stride;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_benign_errors(png, 1);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(raster.width), png_uint_32(raster.height), raster.bitDepth,
                 raster.colourType, raster.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (raster.compressionLevel >= 0) png_set_compression_level(png, raster.compressionLevel);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!raster.transparency.empty())
        png_set_tRNS(png, info, raster.transparency.data(), int(raster.transparency.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const uint8_t* samples, int quality,
                                bool progressive, bool ycck) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (components == 4 && ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples) + size_t(info.next_scanline) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

std::vector<uint8_t> EncodePng(const Image& image) {
    PngRaster raster;
    raster.width = image.width;
    raster.height = image.height;
    raster.colourType = image.channels == 1   ? PNG_COLOR_TYPE_GRAY
                        : image.channels == 3 ? PNG_COLOR_TYPE_RGB
                                              : PNG_COLOR_TYPE_RGB_ALPHA;
    raster.samples = ToBytes(image);
    raster.compressionLevel = 9;
    return EncodePng(raster);
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
    const Image rgb = image.channels == 3 ? image : ToRgb(image);
    const std::vector<uint8_t> pixels = ToBytes(rgb);
    return EncodeJpeg(rgb.width, rgb.height, 3, pixels.data(), quality);
}

bool DecodePicture(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P') return DecodePng(bytes, image, error);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(bytes, image, error);
    error = "neither PNG nor JPEG";
    return false;
}

} // namespace datagen
