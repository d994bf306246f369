// GLTestContext.cpp — making and tearing down the hidden test window and context.
#include "support/GLTestContext.h"

namespace {
// SDL unloads the OpenGL driver when its last OpenGL window goes. One hidden window
// kept for the whole process keeps the driver loaded, so leaks inside the driver stay
// attributable to it (and suppressed) and later contexts are quick to make.
bool StartVideoOnce(const char*& error) {
    static SDL_Window* anchor = nullptr;
    if (anchor && SDL_WasInit(SDL_INIT_VIDEO)) return true; // unless someone quit SDL since
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    anchor = SDL_CreateWindow("anchor", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!anchor) error = SDL_GetError();
    return anchor != nullptr;
}
} // namespace

GLTestContext::GLTestContext(int width, int height) {
    if (!StartVideoOnce(error)) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        error = SDL_GetError();
        return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window, context);
}

GLTestContext::~GLTestContext() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
}
