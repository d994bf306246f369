// GLMaterial.cpp — material defaults, applying the colours, the reflection pass.
#include "render/GLMaterial.h"

GLMaterial::GLMaterial()
    : ambient(0.2f, 0.2f, 0.2f, 1.0f), diffuse(0.8f, 0.8f, 0.8f, 1.0f), specular(0.0f, 0.0f, 0.0f, 1.0f),
      emission(0.0f, 0.0f, 0.0f, 1.0f), shininess(10.0f), reflectivity(-1.0f) {}

void GLMaterial::Destroy() {
    delete this;
}

void GLMaterial::Apply() {
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
}

void GLMaterial::ApplyReflection() {
    const GLColor white(1.0f, 1.0f, 1.0f, reflectivity);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, white);
    if (reflectionMap) reflectionMap->Bind();
}
