// DRJpegReader.h — the JPEG decoder's state: libjpeg's decompression record and its
// error manager, whose messages go to a "JPEG" message box. A mixin of DRZipFile.
// Needs libjpeg (libjpeg-turbo) and platform/MessageBox.
#pragma once

#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE
#ifdef BW_FUZZING
#include <csetjmp>
#endif
#include <jpeglib.h>

class DRJpegReader {
  public:
    DRJpegReader();

    DRJpegReader(const DRJpegReader&) = delete;
    DRJpegReader& operator=(const DRJpegReader&) = delete;

    jpeg_decompress_struct decompress;
    jpeg_error_mgr errorManager;
#ifdef BW_FUZZING
    // The fuzz build turns the fatal-error exit into a jump back to the decoder,
    // which then throws, so the fuzzer keeps running.
    std::jmp_buf fatalJump;
#endif
};
