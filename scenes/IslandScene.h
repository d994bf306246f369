// IslandScene.h — what the intro and the fly-through share: the sky, the sun, the sea,
// three wooded islands, a carrier and six fighters (two of them burning) with their
// sounds, the fleet's passage, the free flight over it all and the mix of the sea and
// wind loops by height. Each scene loads the parts in its own order with its own
// placements. Everything drawable is owned by the world; the sounds by the scene.
// Needs the renderer's drawables, the data archive and the sound wrappers.
#pragma once

#include "app/BasicScene.h"
#include "foundation/M3Vector.h"

class DRZipFile;
class FM3DSample;
class FMSample;
class FMSound;
class GLApp;
class GLEmitter;
class GLFlatTerrain;
class GLHeightField;
class GLMaterial;
class GLMirroredSkybox;
class GLObjects;
class GLSunLight;
class GLTexture;
class GLTrees;
class GLWorld;

class IslandScene : public BasicScene {
  public:
    FMSound* waterSound = nullptr; // the two ambient loops, owned
    FMSound* windSound = nullptr;
    FMSample* waterSample = nullptr; // owned
    FMSample* windSample = nullptr;
    FM3DSample* alarmSample = nullptr; // positioned samples, owned
    FM3DSample* fireSample = nullptr;
    FM3DSample* motorSample = nullptr;
    GLMirroredSkybox* skybox = nullptr; // the scene's until handed to the world
    GLFlatTerrain* sea = nullptr;       // everything below is the world's
    GLSunLight* sun = nullptr;
    GLHeightField* islands[3] = {};
    GLTrees* treeStands[3] = {};
    GLObjects* carrier = nullptr;
    GLObjects* zeros[3] = {};
    GLObjects* wildcats[3] = {};
    GLEmitter* fires[2] = {};
    GLEmitter* smokes[2] = {};

    // Where a scene puts the carrier, the fighters and the two fires with their smoke.
    struct FleetPlacement {
        M3Vector carrier;
        M3Vector zeros[3];
        M3Vector wildcats[3];
        M3Vector fires[2];
    };

    // The flight's limits: the top speed, the least height above the sea or the
    // ground, and the ceiling.
    static constexpr float kTopSpeed = 55.0f;
    static constexpr float kClearance = 5.5f;
    static constexpr float kCeiling = 2500.0f;

    // A flight state that lives as long as the program: the speed, and the height at
    // which the ambient mix was last set.
    struct Flight {
        float& speed;
        float& altitude;
    };

    // The loading steps, in the order either scene calls them.
    // Five sky pictures as one mirrored sky box, turned half round; not given to the world.
    void LoadSkybox(DRZipFile& archive);
    // The sun with its halo and seven lens flares, active, in the world's sun slot.
    void LoadSun(GLApp* app, DRZipFile& archive);
    // The animated, reflective sea, not yet visible, as the world's water.
    void LoadSea(GLApp* app, DRZipFile& archive);
    // The carrier and three of each fighter, placed and handed to the world inactive.
    void LoadFleet(GLApp* app, DRZipFile& archive, const FleetPlacement& at);
    // Two fires and two smoke trails, inactive, beside the burning fighters.
    void LoadFireAndSmoke(GLApp* app, DRZipFile& archive, const FleetPlacement& at);
    // Tree materials, the detail texture and the three islands with their forests, inactive.
    void LoadIslands(GLApp* app, DRZipFile& archive);
    // The alarm, motor and fire samples for positioned sounds and the two ambient loops.
    void LoadSamples(DRZipFile& archive);

    // Sea at full volume and a breath of wind.
    void StartAmbientLoops();
    void SetIslandsActive(bool active);
    void SetFleetActive(bool active);
    // The alarm on the carrier, the fires, then a motor on each fighter.
    void AddSoundSources(GLWorld* world);
    // Every fighter with its fire and smoke crosses at 50 units a second and comes
    // round again from x = −1500 past x = 3000.
    void MoveFleet(float dt);
    // One frame of the user's flight: advance at the flight speed, speed and roll keys,
    // mouse turns, held above ground and sea and below the ceiling, the ambient mix.
    // While a console script steers the camera it only follows the script's height.
    void FreeFlight(GLApp* app, float dt, const Flight& flight);
    // The ground's height at world (x, z): an island's where it rises above the sea,
    // else the sea's, 0.
    float GroundHeight(float x, float z) const;
    // Sea against wind for a camera height: full wind from 30 up.
    void MixAmbient(float height);

    // Empties the world, forgets its objects, frees the samples and stops the loops.
    void UnloadIslandScene(GLApp* app);
    void ForgetWorldObjects();

  private:
    // A frame in which the script flies: mouse motion is dropped rather than kept for
    // a turn when the flight takes over, and the ambient mix follows the height.
    void LeaveCameraToScript(GLApp* app, const Flight& flight);
    // Adds one island with its tree stand (both inactive) to the world.
    void AddIsland(GLApp* app, DRZipFile& archive, int index, GLTexture* detail, GLMaterial* treeMaterial);
};
