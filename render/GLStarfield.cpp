// GLStarfield.cpp — random star points and nebula quads in two display lists, and
// their draw with fog, lighting and depth writes off (the attribute stack gives back
// what was found). Needs OpenGL.
#include "render/GLStarfield.h"

#include "foundation/M3Vector.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPi = 3.141592653589793;

// A fresh draw from the process's generator, reduced to 0 … 999.
int Draw1000() {
    return std::rand() % 1000;
}
} // namespace

GLStarfield::GLStarfield(float radius, int count, GLTexture* texture, float size)
    : GLBackground(1.0f, 1.0f, 1.0f, 1.0f, GL_ONE, GL_ZERO), listBase(glGenLists(2)), texture(texture) {
    CompilePoints(radius, count);
    CompileNebulae(radius, size);
}

GLStarfield::~GLStarfield() {
    glDeleteLists(listBase, 2);
}

void GLStarfield::CompilePoints(float radius, int count) {
    const int quarter = count > 0 ? count / 4 : 0, half = count > 0 ? count / 2 : 0;
    const struct {
        float size;
        int stars;
    } batches[3] = {{2.0f, quarter}, {1.5f, quarter}, {1.0f, half}};
    glNewList(listBase, GL_COMPILE);
    for (const auto& batch : batches) {
        glPointSize(batch.size);
        glBegin(GL_POINTS);
        for (int n = 0; n < batch.stars; ++n) {
            // The cube root fills the ball's volume evenly.
            const float distance = radius * static_cast<float>(std::pow(Draw1000() * 0.001, 0.33333));
            const double longitude = (Draw1000() - 500) * 0.001 * 2.0 * kPi;
            const double latitude = std::asin((Draw1000() * 2 - 1000) * 0.001);
            glVertex3f(static_cast<float>(std::cos(latitude) * distance * std::cos(longitude)),
                       static_cast<float>(std::sin(latitude) * distance),
                       static_cast<float>(std::cos(latitude) * distance * std::sin(longitude)));
        }
        glEnd();
    }
    glPointSize(1.0f);
    glEndList();
}

void GLStarfield::CompileNebulae(float radius, float size) {
    glNewList(listBase + 1, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const double longitude = (Draw1000() - 500) * 2.0 * kPi * 0.001;
            const double latitude = std::asin((Draw1000() * 2 - 1000) * 0.001);
            const M3Vector p(static_cast<float>(std::cos(latitude) * radius * std::cos(longitude)),
                             static_cast<float>(radius * std::sin(latitude)),
                             static_cast<float>(std::cos(latitude) * radius * std::sin(longitude)));
            // Any direction perpendicular to P spans the quad; on P.z = 0, the z axis.
            M3Vector u = p.z != 0.0f ? M3Vector(1.0f, 1.0f, -(p.x + p.y) / p.z) : M3Vector(0.0f, 0.0f, 1.0f);
            u.Normalize();
            M3Vector w = M3Vector::Cross(u, p);
            w.Normalize();
            u *= size;
            w *= size;
            const float s0 = j / 4.0f, s1 = (j + 1) / 4.0f, t0 = i / 4.0f, t1 = (i + 1) / 4.0f;
            const M3Vector corners[4] = {p, p + u, p + u + w, p + w};
            const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
            for (int c = 0; c < 4; ++c) {
                glTexCoord2fv(st[c]);
                glVertex3f(corners[c].x, corners[c].y, corners[c].z);
            }
        }
    }
    glEnd();
    glEndList();
}

void GLStarfield::Draw(bool overlay) {
    if (!overlay) glClear(GL_COLOR_BUFFER_BIT);
    glPushMatrix();
    ApplyFrame();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_FOG);

    glColor3f(colour.r, colour.g, colour.b);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glCallList(listBase);

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE); // black in the atlas adds nothing
    glDisable(GL_POINT_SMOOTH);
    texture->Bind();
    glCallList(listBase + 1);

    glPopAttrib();
    glPopMatrix();
}
