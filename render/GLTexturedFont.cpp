// GLTexturedFont.cpp — the 256 cell quads of the character grid.
#include "render/GLTexturedFont.h"

#include <GL/gl.h>

GLTexturedFont::GLTexturedFont(int height, int width, int advance, GLTexture* texture)
    : GLFont(height, width, advance), texture(texture), firstChar(32) {
    const float d = 1.0f / 16.0f;
    for (int i = 0; i < 256 && listBase; ++i) {
        const float u = float(i % 16) / 16.0f;
        const float v = float(i / 16) / 16.0f;
        // Texture row 0 is the picture's top row, so v grows downwards in the cell.
        glNewList(GLuint(listBase + i), GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(u, v + d);
        glVertex2i(0, 0);
        glTexCoord2f(u + d, v + d);
        glVertex2i(this->width - 1, 0);
        glTexCoord2f(u + d, v);
        glVertex2i(this->width - 1, this->height - 1);
        glTexCoord2f(u, v);
        glVertex2i(0, this->height - 1);
        glEnd();
        glTranslated(this->advance, 0.0, 0.0);
        glEndList();
    }
}

GLTexturedFont::~GLTexturedFont() = default;

void GLTexturedFont::Begin() {
    glListBase(GLuint(listBase - firstChar));
}

void GLTexturedFont::SetPosition(float x, float y, float z) {
    glLoadIdentity();
    glTranslatef(x, y, z);
}
