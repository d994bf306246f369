// DRJpegReader.cpp — libjpeg error manager whose messages appear in a "JPEG" box.
// Fatal errors keep libjpeg's standard routine (box, then exit status 1), except in
// the fuzz build, where they jump back to the decoder instead.
#include "data/DRJpegReader.h"

#include "platform/MessageBox.h"

namespace {
void ShowJpegMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ShowMessageBox(text, "JPEG", MessageBoxIcon::Error);
}

#ifdef BW_FUZZING
void JumpOnFatalError(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(static_cast<DRJpegReader*>(info->client_data)->fatalJump, 1);
}
#endif
} // namespace

DRJpegReader::DRJpegReader() : decompress(), errorManager() {
    decompress.err = jpeg_std_error(&errorManager);
    decompress.client_data = this; // kept by jpeg_create_decompress
    errorManager.output_message = ShowJpegMessage;
#ifdef BW_FUZZING
    errorManager.error_exit = JumpOnFatalError;
#endif
}
