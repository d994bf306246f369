// GameScene.h — scene 2, the fly-through: the user flies the camera over the sea and
// the three wooded islands while the carrier sounds its alarm and six fighters, two
// of them burning, cross in formation. Key 1 replays the intro. Needs the shared
// island world of IslandScene.
#pragma once

#include "scenes/IslandScene.h"

class GameScene : public IslandScene {
  public:
    // The flight lives as long as the program: a later visit starts at the old speed.
    static float speed;        // units per second
    static float lastAltitude; // the camera height of the last ambient mix

    // The whole world, active, with the ambient loops and nine positioned sounds
    // playing; false when the archive or one of its entries failed, with what was
    // loaded left inactive in the world.
    bool Load(GLApp* app) override;
    // Harmless at any point, also when nothing was loaded.
    void Unload(GLApp* app) override;
    // 1 when key 1 asks for the intro, else 2 after a frame of flight.
    int Update(GLApp* app) override;
    const char* GetHelpLine(int index) override;
};
