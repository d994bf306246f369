// GLSkybox.cpp — holding the textures and lists, and drawing them with depth testing,
// lighting and fog switched off. Needs OpenGL.
#include "render/GLSkybox.h"

GLSkybox::GLSkybox(int count, GLTexture** source, int blendSource, int blendDestination)
    : GLBackground(1.0f, 1.0f, 1.0f, 1.0f, blendSource, blendDestination), count(count > 0 ? count : 0),
      textures(new GLTexture*[this->count]) {
    for (int i = 0; i < this->count; ++i)
        textures[i] = source[i]->AddRef();
    listBase = this->count ? glGenLists(this->count) : 0;
}

GLSkybox::~GLSkybox() {
    for (int i = 0; i < count; ++i)
        textures[i]->Release();
    delete[] textures;
    if (count) glDeleteLists(listBase, count);
}

void GLSkybox::Draw(bool overlay) {
    glPushMatrix();
    ApplyFrame();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const bool fog = glIsEnabled(GL_FOG);
    if (fog) glDisable(GL_FOG);
    if (overlay) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    glColor3f(colour.r, colour.g, colour.b);
    for (int i = 0; i < count; ++i) {
        textures[i]->Bind();
        glCallList(listBase + i);
    }
    if (overlay) {
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (fog) glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}
