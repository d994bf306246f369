// model3ds_fuzz.cpp — libFuzzer target: arbitrary bytes as a 3DS archive entry, read
// into meshes on a hidden OpenGL context; every texture map named in the file gets a
// small picture. Broken files must load what they can, never crash, hang or read
// outside the entry. Needs bw_app (reader, meshes) and SDL's offscreen video driver.
#include "data/DR3DSReader.h"
#include "data/DRZipFile.h"
#include "render/DR3DSModel.h"
#include "render/GLObjects.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
DRImage* AnyPicture(DR3DSReader&, const char*) {
    auto* image = new DRImage(false, false, true);
    image->width = image->height = 2;
    image->pixels = static_cast<unsigned char*>(std::calloc(2 * 2 * 3, 1));
    return image;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) SDL_GL_MakeCurrent(window, SDL_GL_CreateContext(window));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    DRZipFile archive(nullptr);
    // An exact-size copy, so ASan catches any read past the entry's end.
    archive.entrySize = static_cast<int>(size);
    archive.entryData = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(archive.entryData, data, size);
    DR3DSReader reader(&archive);
    reader.loadPicture = AnyPicture;
    delete ReadModel(reader, size % 2 == 1);
    std::free(archive.entryData);
    archive.entryData = nullptr;
    return 0;
}
