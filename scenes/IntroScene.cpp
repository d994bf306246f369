// IntroScene.cpp — the intro's frame: clears the picture and stays.
#include "scenes/IntroScene.h"

#include <GL/gl.h>

int IntroScene::Update(GLApp*) {
    glClear(GL_COLOR_BUFFER_BIT);
    return 1;
}
