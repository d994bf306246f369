// BasicScene.h — the base of the demo's scenes: a scene with its own help lines.
#pragma once

#include "app/GLScene.h"

class BasicScene : public GLScene {
  public:
    // The index-th help line (0 is drawn lowest), null after the last.
    virtual const char* GetHelpLine(int index) = 0;
};
