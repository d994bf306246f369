// SplashScene.h — scene 0: the loading picture drawn pixel for pixel in the middle of
// a black window, with a two-line menu shown by the help overlay. Key 1 (or 10 seconds
// since the splash first ran in this process) starts the intro, key 2 the fly-through.
// Needs the data archive, the window's keys and overlay switches, and OpenGL.
#pragma once

#include "app/BasicScene.h"
#include "data/DRImage.h"

#include <memory>

class SplashScene : public BasicScene {
  public:
    std::unique_ptr<DRImage> image; // null when none is loaded

    // Shows the menu, hides the frame rate, sets the 2D projection and loads the
    // picture; false when the archive cannot be opened.
    bool Load(GLApp* app) override;
    // Frees the picture; the hint line and the frame rate come back.
    void Unload(GLApp* app) override;
    // Draws the picture; 1 for the intro, 2 for the fly-through, else 0.
    int Update(GLApp* app) override;
    const char* GetHelpLine(int index) override;

    // Forgets when the splash first ran (tests).
    static void ResetStartTime();
};
