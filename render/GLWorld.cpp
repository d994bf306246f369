// GLWorld.cpp — the frame pipeline.
#include "render/GLWorld.h"

void GLWorld::Draw(GLCamera*) {}
