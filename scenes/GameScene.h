// GameScene.h — scene 2, the fly-through. For now an empty scene that stays current
// and has no help lines. Needs the scene interface.
#pragma once

#include "app/BasicScene.h"

class GameScene : public BasicScene {
  public:
    int Update(GLApp* app) override;
    const char* GetHelpLine(int) override { return nullptr; }
};
