// GLFlatTerrain.cpp — the sea's grid list and its draw: the square follows the
// camera while the texture matrix holds the texture still in the world. Needs a
// current OpenGL context.
#include "render/GLFlatTerrain.h"

#include "render/GLCamera.h"

namespace {
constexpr int kCells = 32; // along each edge
}

GLFlatTerrain::GLFlatTerrain(GLMaterial* material, float size, int repeat)
    : material(material ? material : new GLMaterial), size(size), repeat(repeat) {
    const float h = size / 2.0f, step = size / kCells, textureStep = float(repeat) / kCells;
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glNormal3f(0.0f, 1.0f, 0.0f);
    for (int row = 0; row < kCells; ++row) {
        const float z = -h + row * step, t = row * textureStep;
        glBegin(GL_TRIANGLE_STRIP);
        for (int column = 0; column <= kCells; ++column) {
            const float x = -h + column * step, s = column * textureStep;
            glTexCoord2f(s, t);
            glVertex3f(x, 0.0f, z);
            glTexCoord2f(s, t + textureStep);
            glVertex3f(x, 0.0f, z + step);
        }
        glEnd();
    }
    glEndList();
}

GLFlatTerrain::~GLFlatTerrain() {
    if (list) glDeleteLists(list, 1);
}

void GLFlatTerrain::Draw(GLCamera& camera) {
    if (!list || !material) return;
    const M3Vector eye = camera.GetPosition();
    const float k = size != 0.0f ? repeat / size : 0.0f;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(k * eye.x, k * eye.z, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(eye.x, 0.0f, eye.z);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (reflective) {
        // Sea colour plus sea colour times the mirrored image beneath.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_SRC_COLOR);
    }
    material->Apply();
    if (material->texture)
        material->texture->Bind();
    else
        glDisable(GL_TEXTURE_2D);
    glCallList(list);

    // The wall along the border reaches up to the eye, so that the fog closes the gap
    // between the square's edge and the horizon.
    const float h = size / 2.0f, top = eye.y;
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-h, -1.0f, -h);
    glVertex3f(-h, top, -h);
    glVertex3f(-h, -1.0f, h);
    glVertex3f(-h, top, h);
    glVertex3f(h, -1.0f, h);
    glVertex3f(h, top, h);
    glVertex3f(h, -1.0f, -h);
    glVertex3f(h, top, -h);
    glVertex3f(-h, -1.0f, -h);
    glVertex3f(-h, top, -h);
    glEnd();

    glPopAttrib();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
