// GLSkybox.cpp — holding the textures and lists, and drawing them at the far plane
// (depth tested as the caller has it) with lighting and fog switched off (the attribute
// stack gives back what was found). Needs OpenGL and GLCamera's pixel span.
#include "render/GLSkybox.h"

#include "render/GLCamera.h"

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
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDepthRange(1.0, 1.0);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    if (overlay) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    glColor3f(colour.r, colour.g, colour.b);
    const bool magnified = magnifiedFrom > 0.0f && GLCamera::CurrentPixelSpan().vertical >= magnifiedFrom;
    for (int i = 0; i < count; ++i) {
        textures[i]->Bind();
        GLint filter = GL_LINEAR;
        if (magnified) {
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glCallList(listBase + i);
        if (filter != GL_LINEAR) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
    glPopAttrib();
    glPopMatrix();
}
