// GLMirroredSkybox.cpp — the geometry of the mirrored box: two quads per picture, the
// upper one above the horizon y = 0 and its mirror image below. Needs OpenGL.
#include "render/GLMirroredSkybox.h"

#include <algorithm>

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
    // With a focal length of at least the pictures' size in texels, a pixel spans at
    // most one texel across the middle of a face; only where a face is seen very
    // obliquely, near the box's corners, does it span more and may the mip-maps' next
    // level differ a little from the first (a narrow strip of the reflection).
    GLint texels = 0;
    for (int i = 0; i < 5; ++i) {
        GLint width = 0, height = 0;
        textures[i]->Bind();
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        texels = std::max({texels, width, height});
    }
    magnifiedFrom = float(texels);
}
