// GLBumpMaterial.cpp — bump maps made from a picture's brightness, and the material
// that holds one. Needs OpenGL (a current context) through GLTexture.
#include "render/GLBumpMaterial.h"

#include "data/DRImage.h"

#include <cstdlib>

GLBumpMap::GLBumpMap(GLTexture* height, GLTexture* inverted) : height(height), inverted(inverted) {}

namespace {
// A grey picture of the first channel of every pixel, inverted or not.
GLTexture* GreyTexture(const DRImage* picture, bool invert) {
    const size_t count = static_cast<size_t>(picture->width) * picture->height;
    const int stride = picture->BytesPerPixel();
    auto* grey = static_cast<unsigned char*>(std::malloc(count ? count : 1));
    for (size_t i = 0; i < count; ++i) {
        const unsigned char level = picture->pixels[i * stride];
        grey[i] = invert ? static_cast<unsigned char>(255 - level) : level;
    }
    DRImage image(false, true, true);
    image.width = picture->width;
    image.height = picture->height;
    image.pixels = nullptr;
    image.AttachPixels(grey);
    return new GLTexture(&image, true);
}
} // namespace

GLBumpMap::GLBumpMap(const DRImage* picture)
    : height(GreyTexture(picture, false)), inverted(GreyTexture(picture, true)) {}

void GLBumpMap::Destroy() {
    delete this;
}

void GLBumpMaterial::Destroy() {
    bumpMap = {};
    GLMaterial::Destroy();
}

void GLBumpMaterial::SetBumpMap(GLBumpMap* map) {
    bumpMap = Held<GLBumpMap>(map);
}
