// GLText.cpp — width of the line from the glyph metrics, the line compiled into one
// list, and drawing with the material and an optional sphere-mapped reflection pass.
#include "render/GLText.h"

#include <GL/gl.h>
#include <cstring>

GLText::GLText(const char* text, GLOutlineFont* font, GLMaterial* material)
    : font(font), material(material ? material : new GLMaterial), text(text ? text : "") {
    float w = 0.0f;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(this->text); *c; ++c)
        w += font->glyphMetrics[*c].cellIncX;
    radius = w / 2.0f;
    lineList = font->CompileLine(this->text);
}

GLText::~GLText() {
    if (lineList) glDeleteLists(lineList, 1);
}

void GLText::DrawCharacters(int count) {
    if (lineList) {
        glCallList(lineList);
    } else {
        font->Begin();
        glCallLists(count, GL_UNSIGNED_BYTE, text);
    }
}

void GLText::Draw(GLCamera&) {
    const GLsizei count = GLsizei(std::strlen(text));
    glPushMatrix();
    ApplyFrame();
    font->SetPosition(-radius, 0.0f, 0.0f);

    glPushMatrix();
    material->Apply();
    glDisable(GL_TEXTURE_2D);
    DrawCharacters(count);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();

    if (material->IsReflective()) {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        material->ApplyReflection();
        DrawCharacters(count);
        glPopAttrib();
    }
    glPopMatrix();
}
