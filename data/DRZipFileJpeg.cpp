// DRZipFileJpeg.cpp — decoding the loaded entry as a JPEG picture with libjpeg.
// The source hands out the whole entry at once; past its end it supplies an
// end-of-image marker, so a truncated picture ends instead of reading on. Every
// picture comes out RGB: greyscale is widened by libjpeg, CMYK (and YCCK, which
// libjpeg turns into CMYK) is converted here.
#include "data/DRZipFile.h"

#include <cstdlib>
#include <jerror.h>

namespace {
struct JpegSource {
    jpeg_source_mgr manager; // first, so libjpeg's pointer is also ours
    DRZipFile* archive;
    bool delivered;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

JpegSource* SourceOf(j_decompress_ptr info) {
    return reinterpret_cast<JpegSource*>(info->src);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    JpegSource* source = SourceOf(info);
    DRZipFile* archive = source->archive;
    if (!source->delivered && archive->entryData && archive->entrySize > 0) {
        source->delivered = true;
        source->manager.next_input_byte = archive->entryData;
        source->manager.bytes_in_buffer = static_cast<size_t>(archive->entrySize);
        return TRUE;
    }
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof(kEndOfImage);
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* manager = info->src;
    while (count > static_cast<long>(manager->bytes_in_buffer)) {
        count -= static_cast<long>(manager->bytes_in_buffer);
        FillInput(info);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr info) {
    SourceOf(info)->archive->CloseEntry(true);
}

// CMYK pixels to RGB in place, front to back (each RGB pixel lands at or before the
// CMYK pixel it comes from). The values are stored inverted, as most writers store
// them (255 = no ink), so each channel is its own value darkened by K.
void CmykToRgb(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* cmyk = pixels + 4 * i;
        const unsigned k = cmyk[3];
        unsigned char* rgb = pixels + 3 * i;
        const unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2];
        rgb[0] = static_cast<unsigned char>((c * k + 127) / 255);
        rgb[1] = static_cast<unsigned char>((m * k + 127) / 255);
        rgb[2] = static_cast<unsigned char>((y * k + 127) / 255);
    }
}

[[noreturn]] void Fatal(j_decompress_ptr info, int code, int parameter) {
    info->err->msg_code = code;
    info->err->msg_parm.i[0] = parameter;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    std::exit(EXIT_FAILURE); // error_exit does not return
}
} // namespace

DRJpegImage* DRZipFile::DecodeJpeg() {
    // Volatile: the fuzz build may jump back here from inside libjpeg.
    DRJpegImage* volatile image = new DRJpegImage(true);
    unsigned char* volatile block = nullptr;
    JSAMPROW* volatile rows = nullptr;
    JpegSource source{};
    source.archive = this;

    jpeg_create_decompress(&decompress);
#ifdef BW_FUZZING
    if (setjmp(fatalJump)) {
        jpeg_destroy_decompress(&decompress);
        std::free(rows);
        std::free(block);
        delete image;
        CloseEntry(true);
        Exception::Raise("JPEG");
    }
#endif
    source.manager.init_source = InitSource;
    source.manager.fill_input_buffer = FillInput;
    source.manager.skip_input_data = SkipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = TermSource;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    decompress.src = &source.manager;

    jpeg_read_header(&decompress, TRUE);
    // Every JPEG becomes an RGB picture; greyscale ones are converted.
    if (decompress.jpeg_color_space == JCS_GRAYSCALE) decompress.out_color_space = JCS_RGB;
    const bool cmyk = decompress.jpeg_color_space == JCS_CMYK || decompress.jpeg_color_space == JCS_YCCK;
    if (cmyk) decompress.out_color_space = JCS_CMYK;
    if (decompress.image_width > kMaxImageSide || decompress.image_height > kMaxImageSide)
        Fatal(&decompress, JERR_IMAGE_TOO_BIG, static_cast<int>(kMaxImageSide));
    jpeg_start_decompress(&decompress);

    image->width = static_cast<int>(decompress.output_width);
    image->height = static_cast<int>(decompress.output_height);
    const size_t stride = static_cast<size_t>(decompress.output_width) * decompress.output_components;
    const size_t height = decompress.output_height;
    block = static_cast<unsigned char*>(std::malloc(stride * height + 1));
    rows = static_cast<JSAMPROW*>(std::malloc((height ? height : 1) * sizeof(JSAMPROW)));
    if (!block || !rows) Fatal(&decompress, JERR_OUT_OF_MEMORY, 0);
    for (size_t i = 0; i < height; ++i)
        rows[i] = block + i * stride;
    while (decompress.output_scanline < decompress.output_height)
        jpeg_read_scanlines(&decompress, rows + decompress.output_scanline, 1);

    std::free(rows);
    rows = nullptr;
    if (cmyk && decompress.output_components == 4) {
        const size_t pixels = static_cast<size_t>(decompress.output_width) * height;
        CmykToRgb(block, pixels);
        if (void* smaller = std::realloc(block, pixels * 3 + 1)) block = static_cast<unsigned char*>(smaller);
    }
    image->AttachPixels(block);
    block = nullptr;
    jpeg_finish_decompress(&decompress); // its term step releases the entry
    jpeg_destroy_decompress(&decompress);
    return image;
}
