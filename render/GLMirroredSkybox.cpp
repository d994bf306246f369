// GLMirroredSkybox.cpp — the geometry of the mirrored box: two quads per picture, the
// upper one above the horizon y = 0 and its mirror image below. Needs OpenGL.
#include "render/GLMirroredSkybox.h"

namespace {
// Corner (x, y, z) and texture coordinate (s, t).
struct Corner {
    float x, y, z, s, t;
};

// Per picture: the upper quad, then the mirrored lower quad (the bottom face shows
// the top picture with the top face's mapping).
const Corner kQuads[5][8] = {
    {{-100, 100, -100, 0, 0},
     {100, 100, -100, 0, 1},
     {100, 100, 100, 1, 1},
     {-100, 100, 100, 1, 0},
     {-100, -100, -100, 0, 0},
     {-100, -100, 100, 1, 0},
     {100, -100, 100, 1, 1},
     {100, -100, -100, 0, 1}},
    {{100, 100, 100, 1, 0},
     {100, 100, -100, 0, 0},
     {100, 0, -100, 0, 1},
     {100, 0, 100, 1, 1},
     {100, 0, 100, 1, 1},
     {100, 0, -100, 0, 1},
     {100, -100, -100, 0, 0},
     {100, -100, 100, 1, 0}},
    {{100, 100, 100, 0, 0},
     {100, 0, 100, 0, 1},
     {-100, 0, 100, 1, 1},
     {-100, 100, 100, 1, 0},
     {100, 0, 100, 0, 1},
     {100, -100, 100, 0, 0},
     {-100, -100, 100, 1, 0},
     {-100, 0, 100, 1, 1}},
    {{-100, 100, 100, 0, 0},
     {-100, 0, 100, 0, 1},
     {-100, 0, -100, 1, 1},
     {-100, 100, -100, 1, 0},
     {-100, 0, 100, 0, 1},
     {-100, -100, 100, 0, 0},
     {-100, -100, -100, 1, 0},
     {-100, 0, -100, 1, 1}},
    {{100, 100, -100, 1, 0},
     {-100, 100, -100, 0, 0},
     {-100, 0, -100, 0, 1},
     {100, 0, -100, 1, 1},
     {100, 0, -100, 1, 1},
     {-100, 0, -100, 0, 1},
     {-100, -100, -100, 0, 0},
     {100, -100, -100, 1, 0}},
};
} // namespace

GLMirroredSkybox::GLMirroredSkybox(GLTexture** textures, int blendSource, int blendDestination)
    : GLSkybox(5, textures, blendSource, blendDestination) {
    for (int i = 0; i < 5; ++i) {
        glNewList(listBase + i, GL_COMPILE);
        glBegin(GL_QUADS);
        for (const Corner& c : kQuads[i]) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x, c.y, c.z);
        }
        glEnd();
        glEndList();
    }
}
