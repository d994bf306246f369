// ModelRenderer: draws a model loaded by the program's own 3DS reader into pictures, the
// way the game shows it: placed by a turn of −90° about its x axis and −90° about the
// world's y axis (so it heads along world +x, top up), lit by a white sun from
// (0, 0.41, −0.91) and an ambient light of 0.5, on a sky-coloured background. Owns a
// hidden SDL window with an OpenGL context (SDL's offscreen driver when headless).
// Needs SDL 2, OpenGL, the render library and the generator's Image.
#pragma once

#include "tools/datagen/Image.h"

#include <SDL.h>
#include <string>

class GLObjects;

class ModelRenderer {
  public:
    // The pictures are width × height; drawing happens at `supersample` times that.
    ModelRenderer(int width, int height, int supersample);
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    bool Valid() const { return context != nullptr; }
    const std::string& Error() const { return error; }

    enum View { kPortBow, kPortSide, kAbove, kStarboardQuarter, kViewCount };
    static const char* ViewName(View view);

    // Places the model as the game does (its frame is changed) and draws it from the view,
    // framed to fill the picture.
    datagen::Image Render(GLObjects& model, View view);

  private:
    int width, height, supersample;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
};
