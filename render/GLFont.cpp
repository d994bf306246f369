// GLFont.cpp — the list block and the cell arithmetic shared by every font.
#include "render/GLFont.h"

#include <GL/gl.h>

GLFont::GLFont(int height, int width, int advance)
    : listBase(int32_t(glGenLists(256))), height(height), width(width), advance(advance) {
    if (this->advance == 0) {
        if (this->width == 0)
            this->advance = height / 2;
        else
            this->advance = this->width;
    }
}

GLFont::~GLFont() {
    if (listBase) glDeleteLists(GLuint(listBase), 256);
}

void GLFont::Begin() {
    glListBase(GLuint(listBase));
}
