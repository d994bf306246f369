// Brakewater.h — the demo application: its title, the overlay font made from the
// data archive, the splash, intro and fly-through scenes (indices 0, 1, 2), leaving
// the current scene, the current scene's help lines, and the demo's natives for the
// console's scripts while it lives.
#pragma once

#include "app/GLApp.h"

class Brakewater : public GLApp {
  public:
    Brakewater();
    ~Brakewater() override;
    const char* GetHelpLine(int index) override;
    const char* GetTitle() override;
    // Font from "font.png", then the three scenes, entering the splash; always true.
    bool InitScene() override;
    void ExitScene() override;
};
