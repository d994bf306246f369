// GLTexture.cpp — texture creation with gluBuild2DMipmaps, binding and deletion.
#include "render/GLTexture.h"

#include "data/DRImage.h"

#include <GL/glu.h>

GLTexture::GLTexture(DRImage* image, bool repeat) : name(0) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Upload(image, repeat);
    glFlush();
}

void GLTexture::Upload(DRImage* image, bool repeat) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // picture rows are tightly packed
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return;
    // Grey pictures become black-to-white textures whose alpha follows the brightness.
    image->ExpandGrey();
    const bool alpha = image->hasAlpha;
    // The mip-map builder scales sizes that are not powers of two.
    gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? GL_RGBA8 : GL_RGB8, image->width, image->height,
                      alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
}

void GLTexture::Destroy() {
    glDeleteTextures(1, &name);
    delete this;
}

void GLTexture::Bind() {
    glBindTexture(GL_TEXTURE_2D, name);
}
