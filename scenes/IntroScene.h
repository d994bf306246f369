// IntroScene.h — scene 1, the cinematic: a story in extruded letters drifts away over
// a turning star field, dawn breaks over the sea, the camera turns from the sun, finds
// the first island, flies to it and circles above it, the carrier and six fighters
// appear with their sounds and fly past, and the user takes over in free flight. The
// sequence runs in eight steps driven by the frame time and by what the world culls.
// Needs the shared island world of IslandScene and the outline fonts.
#pragma once

#include "scenes/IslandScene.h"
#include "sound/FMMusic.h"

#include <memory>

class GLParagraph;
class GLStarfield;

class IntroScene : public IslandScene {
  public:
    std::unique_ptr<FMMusic> music; // plays until the sea and wind take over
    GLStarfield* starfield = nullptr;
    GLParagraph* story = nullptr;
    GLParagraph* title = nullptr;
    float timer = 0.0f; // seconds, from Load and again from the start of step 5
    int phase = 0;      // the step of the sequence, 0 to 7

    // The free flight and the ambient mix live as long as the program.
    static float flightSpeed;      // units per second in step 7
    static float approachAltitude; // camera height of the last mix in step 4
    static float flightAltitude;   // camera height of the last mix in step 7

    // Everything of the whole sequence, with the music playing; false when the archive
    // or one of its entries failed, and the sequence then stays where it is.
    bool Load(GLApp* app) override;
    // Harmless at any step, also when nothing was loaded.
    void Unload(GLApp* app) override;
    // One frame of the current step; always 1, the intro's own index.
    int Update(GLApp* app) override;
    const char* GetHelpLine(int index) override;

  private:
    bool loaded = false;

    void LoadStory(GLApp* app, DRZipFile& archive);
    // Stops the song and frees it; nothing when it is gone already.
    void StopMusic();
    void Crawl(GLApp* app, float dt);
    void Dawn(GLApp* app, float dt, bool fog);
    void TurnFromSun(GLApp* app, float dt);
    void Approach(GLApp* app, float dt);
};
