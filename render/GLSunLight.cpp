// GLSunLight.cpp — the flares' random sizes and colours, the one-pixel occlusion test
// and the flare chain drawn over the halo. Needs OpenGL, GLU and rand().
#include "render/GLSunLight.h"

#include "render/GLCamera.h"
#include "render/GLTexture.h"

#include <GL/glu.h>
#include <cstdlib>

GLSunLight::GLSunLight(GLTexture* haloTexture, float size, const M3Vector& direction, GLTexture* flareTexture,
                       int flareCount, float flareScale)
    : GLLight(haloTexture, size * 1000.0f), flareCount(flareCount),
      flares(flareCount > 0 ? new GLFlare[flareCount] : nullptr), flareScale(flareScale),
      flareTexture(flareTexture) {
    this->direction = direction;
    this->direction.Normalize();
    directional = true;
    const int n = flareCount;
    for (int i = 0; i < n; ++i) {
        GLFlare& flare = flares[i];
        flare.position = float(2 * i + 2) / n;
        // Odd flares are small and shrink along the chain, even ones grow.
        const int r = std::rand();
        if (i % 2)
            flare.size = (r % 64) / 256.0f + (n - i) * 0.5f / n;
        else
            flare.size = (r % 256) / 256.0f + i * 0.5f / n;
        const int blue = std::rand(), green = std::rand(), red = std::rand();
        flare.colour = GLColor(1.0f - (red % 128) / 256.0f, 1.0f - (green % 128) / 256.0f,
                               1.0f - (blue % 128) / 256.0f, 1.0f);
    }
}

GLSunLight::~GLSunLight() {
    delete[] flares;
}

GLSunLight::FlareAxis GLSunLight::GetFlareAxis(const GLCamera& camera) const {
    const M3Vector E = camera.GetPosition();
    M3Vector F = camera.GetZAxis();
    F.Normalize();
    M3Vector V = GetPosition() - E;
    V.Normalize();
    const float cosine = M3Vector::Dot(V, F);
    // The flare plane stands across the view at twice the near distance; the sun's
    // image is where the ray towards the sun meets it.
    const float D = 2.0f * camera.near;
    const M3Vector image = E + V * (D / cosine);
    const M3Vector centre = E + F * D;
    return {image, centre - image, 0.25f * cosine};
}

bool GLSunLight::IsUnobstructed() const {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const M3Vector S = GetPosition();
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(S.x, S.y, S.z, model, projection, viewport, &x, &y, &z) != GL_TRUE) return false;
    // Outside the viewport there is no pixel of this view to read (and behind the
    // camera the projection lands anywhere).
    if (!(x >= viewport[0] && x < viewport[0] + viewport[2] && y >= viewport[1] &&
          y < viewport[1] + viewport[3] && z >= 0.0 && z <= 1.0))
        return false;
    GLfloat depth = 0.0f;
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth == 1.0f;
}

void GLSunLight::Draw(GLCamera& camera) {
    const bool flaring = flareCount > 0 && flareTexture;
    const bool unobstructed = flaring && IsUnobstructed();
    float view[16], modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    BeginHalo(modelview);
    if (unobstructed) DrawFlares(camera, view, modelview);
    EndHalo();
}

void GLSunLight::DrawFlares(const GLCamera& camera, const float view[16], const float modelview[16]) {
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glLoadMatrixf(view); // the flares are placed in world coordinates
    const FlareAxis chain = GetFlareAxis(camera);
    const float* M = modelview;
    const M3Vector right(M[0], M[4], M[8]), up(M[1], M[5], M[9]);
    static const float tiles[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    flareTexture->Bind();
    glBegin(GL_QUADS);
    for (int i = 0; i < flareCount; ++i) {
        const GLFlare& flare = flares[i];
        const float s = flare.size * flareScale;
        const M3Vector R = right * s, U = up * s;
        const float k = chain.brightness;
        glColor3f(flare.colour.r * k * colour.r, flare.colour.g * k * colour.g,
                  flare.colour.b * k * colour.b);
        const M3Vector X = chain.image + chain.axis * flare.position;
        const float s0 = tiles[i % 4][0], t0 = tiles[i % 4][1];
        const M3Vector corners[4] = {X - R - U, X + R - U, X + R + U, X - R + U};
        const float st[4][2] = {{s0, t0 + 0.5f}, {s0 + 0.5f, t0 + 0.5f}, {s0 + 0.5f, t0}, {s0, t0}};
        for (int c = 0; c < 4; ++c) {
            glTexCoord2fv(st[c]);
            glVertex3f(corners[c].x, corners[c].y, corners[c].z);
        }
    }
    glEnd();
    glPopMatrix();
}
