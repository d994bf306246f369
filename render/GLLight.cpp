// GLLight.cpp — light unit set-up and placement. Needs a current OpenGL context.
#include "render/GLLight.h"

#include "render/GLTexture.h"

#include <GL/gl.h>

GLLight::GLLight(GLTexture* haloTexture, float haloSize) : haloSize(haloSize), haloTexture(haloTexture) {
    radius = 0.0f;
    transparent = true;
    if (haloTexture) haloTexture->AddRef();
}

GLLight::~GLLight() {
    if (haloTexture) haloTexture->Release();
}

void GLLight::Enable(int index) {
    const GLenum unit = GL_LIGHT0 + index;
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glEnable(unit);
    glLighti(unit, GL_SPOT_CUTOFF, spotCutoff);
    glLightf(unit, GL_SPOT_EXPONENT, spotExponent);
    glLightf(unit, GL_CONSTANT_ATTENUATION, constantAttenuation);
    glLightf(unit, GL_LINEAR_ATTENUATION, linearAttenuation);
    glLightf(unit, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
    glLightfv(unit, GL_AMBIENT, black);
    glLightfv(unit, GL_DIFFUSE, colour);
    glLightfv(unit, GL_SPECULAR, colour);
    Place(index);
}

void GLLight::Place(int index) {
    const GLenum unit = GL_LIGHT0 + index;
    static const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float spot[3] = {direction.x, direction.y, direction.z};
    glPushMatrix();
    ApplyFrame();
    glLightfv(unit, GL_POSITION, origin);
    glLightfv(unit, GL_SPOT_DIRECTION, spot);
    glPopMatrix();
}

void GLLight::Draw(GLCamera&) {}
