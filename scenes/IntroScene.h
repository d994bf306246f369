// IntroScene.h — scene 1, the intro cinematic. For now an empty scene that stays
// current and has no help lines. Needs the scene interface.
#pragma once

#include "app/BasicScene.h"

class IntroScene : public BasicScene {
  public:
    int phase = 0; // the step of the sequence

    int Update(GLApp* app) override;
    const char* GetHelpLine(int) override { return nullptr; }
};
