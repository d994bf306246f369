// image_fuzz.cpp — libFuzzer target: arbitrary bytes as a loaded archive entry,
// decoded as JPEG or PNG (the first byte chooses), then converted. Bad data must end
// in an Exception, never in a crash or a read outside the entry. Needs bw_data.
#include "data/DRZipFile.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetMessageBoxHook(
            [](const char*, const char*, MessageBoxIcon, MessageBoxButtons) { return kMessageBoxOk; });
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > (1u << 20)) return 0;

    const bool jpeg = data[0] & 1;
    DRZipFile zip(nullptr);
    // An exact-size copy, so ASan catches any read past the entry's end.
    zip.entrySize = static_cast<int>(size - 1);
    zip.entryData = static_cast<unsigned char*>(std::malloc(size - 1 ? size - 1 : 1));
    std::memcpy(zip.entryData, data + 1, size - 1);
    try {
        DRImage* image = jpeg ? static_cast<DRImage*>(zip.DecodeJpeg()) : zip.DecodePng();
        if (image) {
            image->SetAlpha(image);
            image->ExpandGrey();
            delete image;
        }
    } catch (const Exception&) {
    }
    return 0;
}
