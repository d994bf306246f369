// GLCamera.cpp — projection set-up. Needs a current OpenGL context.
#include "render/GLCamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

void GLCamera::SetPerspective(float newFov, float aspect, float newNear, float newFar) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    fov = newFov;
    near = newNear;
    far = newFar;
    gluPerspective(newFov, aspect, newNear, newFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
