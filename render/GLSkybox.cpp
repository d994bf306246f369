// GLSkybox.cpp — holding the textures and lists, and drawing them with depth testing,
// lighting and fog switched off (the attribute stack gives back what was found).
// Needs OpenGL.
#include "render/GLSkybox.h"

GLSkybox::GLSkybox(int count, GLTexture** source, int blendSource, int blendDestination)
    : GLBackground(1.0f, 1.0f, 1.0f, 1.0f, blendSource, blendDestination), count(count > 0 ? count : 0),
      textures(new Held<GLTexture>[this->count]) {
    for (int i = 0; i < this->count; ++i)
        textures[i] = Held<GLTexture>(source[i]);
    listBase = this->count ? glGenLists(this->count) : 0;
}

GLSkybox::~GLSkybox() {
    delete[] textures;
    if (count) glDeleteLists(listBase, count);
}

void GLSkybox::Draw(bool overlay) {
    glPushMatrix();
    ApplyFrame();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    if (overlay) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    glColor3f(colour.r, colour.g, colour.b);
    for (int i = 0; i < count; ++i) {
        textures[i]->Bind();
        glCallList(listBase + i);
    }
    glPopAttrib();
    glPopMatrix();
}
