// GLTestContext.h — a hidden SDL window with a current OpenGL compatibility context,
// for tests that need real OpenGL (SDL's offscreen driver + Mesa when headless).
// Each context starts with OpenGL's default state. SDL's video stays initialised for
// the whole process. Needs SDL 2 and OpenGL.
#pragma once

#include <SDL.h>

class GLTestContext {
  public:
    explicit GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // True when the window and context exist and the context is current.
    bool Valid() const { return context != nullptr; }
    // SDL's explanation when the context could not be made.
    const char* Error() const { return error; }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

  private:
    const char* error = "";
};
