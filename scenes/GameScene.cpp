// GameScene.cpp — the fly-through's frame: clears the picture and stays.
#include "scenes/GameScene.h"

#include <GL/gl.h>

int GameScene::Update(GLApp*) {
    glClear(GL_COLOR_BUFFER_BIT);
    return 2;
}
