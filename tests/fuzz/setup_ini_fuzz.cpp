// setup_ini_fuzz.cpp — libFuzzer target: arbitrary bytes as "setup.ini". Opening the
// dialog and pressing OK must neither crash nor hang, and whatever OK writes back must
// read in again to the same choices. Uses a scratch file of its own in /tmp.
#include "app/DisplayDialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string path = "/tmp/bw_setup_fuzz_" + std::to_string(getpid()) + ".ini";
    static const struct Scratch {
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    static const std::vector<DisplayMode> modes = {
        {640, 480, 16}, {800, 600, 32}, {800, 600, 32}, {1024, 768, 8}};
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }

    DisplayDialog first(path);
    DisplayDialogControls controls;
    first.Init(modes, controls);
    DisplaySettings settings;
    if (first.Ok(controls, settings) != IDOK) return 0;

    // The file now holds what was chosen, so the next run offers exactly that again.
    DisplayDialog second(path);
    DisplayDialogControls again;
    second.Init(modes, again);
    DisplaySettings same;
    if (second.Ok(again, same) != IDOK || same.width != settings.width || same.height != settings.height ||
        same.depthBits != settings.depthBits || same.stencilBits != settings.stencilBits ||
        same.fullscreen != settings.fullscreen || same.vsync != settings.vsync)
        std::abort();
    return 0;
}
