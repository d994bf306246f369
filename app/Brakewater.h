// Brakewater.h — the demo application: its title and its scenes. For now it runs a
// single placeholder scene that clears the screen to the night-sky colour.
#pragma once

#include "app/GLApp.h"

class Brakewater : public GLApp {
  public:
    const char* GetHelpLine(int index) override;
    const char* GetTitle() override;
    bool InitScene() override;
    void ExitScene() override;
};
