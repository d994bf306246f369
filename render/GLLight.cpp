// GLLight.cpp — light unit set-up and placement, and the halo: an additive sprite
// turned to the viewer. Needs a current OpenGL context.
#include "render/GLLight.h"

#include "render/GLTexture.h"

#include <GL/gl.h>

GLLight::GLLight(GLTexture* haloTexture, float haloSize) : haloSize(haloSize), haloTexture(haloTexture) {
    radius = 0.0f;
    transparent = true;
}

GLLight::~GLLight() = default;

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

void GLLight::BeginHalo(float modelview[16]) {
    glPushMatrix();
    ApplyFrame();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const float* M = modelview;
    // The view's right and up directions in the light's own coordinates.
    const M3Vector R = M3Vector(M[0], M[4], M[8]) * haloSize;
    const M3Vector U = M3Vector(M[1], M[5], M[9]) * haloSize;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE); // light adds up; black in the picture adds nothing
    glColor4fv(colour);
    if (haloTexture) haloTexture->Bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-R.x - U.x, -R.y - U.y, -R.z - U.z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(R.x - U.x, R.y - U.y, R.z - U.z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(R.x + U.x, R.y + U.y, R.z + U.z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(U.x - R.x, U.y - R.y, U.z - R.z);
    glEnd();
    glDepthMask(GL_TRUE);
}

void GLLight::EndHalo() {
    glPopAttrib();
    glPopMatrix();
}

// Depth testing stays on, so whatever stands in front hides the halo.
void GLLight::Draw(GLCamera&) {
    float modelview[16];
    BeginHalo(modelview);
    EndHalo();
}
