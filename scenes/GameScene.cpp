// GameScene.cpp — the fly-through's loading, its frame of flight and its help lines.
#include "scenes/GameScene.h"

#include "app/GLApp.h"
#include "app/GLPadHelp.h"
#include "data/DRZipFile.h"
#include "platform/FrameClock.h"
#include "render/GLCamera.h"
#include "render/GLFlatTerrain.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLSunLight.h"
#include "render/GLWorld.h"

float GameScene::speed = 0.0f;
float GameScene::lastAltitude = 0.0f;

namespace {

constexpr int kKey1 = '1';

const IslandScene::FleetPlacement kFleet = {
    {600, -2, 300},
    {{-300, 15, 300}, {-270, 55, 320}, {-280, 50, 310}},
    {{-500, 30, 310}, {-510, 20, 320}, {-525, 65, 330}},
    {{-514, 20, 320}, {-304, 15, 300}}, // 4 units behind the second wildcat and the first zero
};

const char* const kHelpLines[] = {
    "[F1]    Help",
    "[1]     Replay Intro",
    "[RIGHT] Roll Right",
    "[LEFT ] Roll Left",
    "[DOWN ] Reduce Speed",
    "[UP   ] Increase Speed",
    "[MOUSE] Change Direction",
    " ",
    "for more info",
    "Contact demo@brakewater.example",
    " ",
    "at www.brakewater.example",
    "available in October 2002",
    "Full Interactive Version",
    "\"Brakewater!\"",
};

// While a pad is connected the lines name its controls beside the keys.
GLPadHelp help(kHelpLines, int(sizeof kHelpLines / sizeof *kHelpLines));

} // namespace

bool GameScene::Load(GLApp* app) {
    app->helpMode = 1;
    GLCamera& camera = *app->camera;
    camera.SetPerspective(60.0f, float(app->width) / float(app->height), 0.5f, 3000.0f);
    camera.SetPosition({0.0f, 10.0f, 0.0f});
    GLWorld* world = app->world;
    world->ambient = GLColor(1, 1, 1, 1);

    try {
        DRZipFile archive(kDataArchive);
        LoadSkybox(archive);
        LoadSun(app, archive);
        LoadSea(app, archive);
        LoadFleet(app, archive, kFleet);
        LoadFireAndSmoke(app, archive, kFleet);
        LoadIslands(app, archive);
        LoadSamples(archive);
    } catch (const Exception&) {
        return false; // the archive closed as it went out of scope
    }
    sun->active = true;
    sun->colour = GLColor(1.0f, 1.0f, 0.5f, 1.0f);
    sea->visible = true;

    SetIslandsActive(true);
    world->SetBackground(skybox);
    skybox->colour = GLColor(1, 1, 1, 1);
    world->SetFog(1000.0f, GLColor(0.4f, 0.4f, 1.0f, 1.0f));
    world->ambient = GLColor(0.5f, 0.5f, 0.5f, 1.0f);
    StartAmbientLoops();
    SetFleetActive(true);
    AddSoundSources(world);
    return true;
}

void GameScene::Unload(GLApp* app) {
    app->helpMode = 1;
    UnloadIslandScene(app);
}

int GameScene::Update(GLApp* app) {
    help.Follow(app->pad);
    if (app->keys[kKey1]) {
        app->keys[kKey1] = false;
        return 1;
    }
    MoveFleet(frameTime);
    FreeFlight(app, frameTime, {speed, lastAltitude});
    return 2;
}

const char* GameScene::GetHelpLine(int index) {
    return help.Line(index);
}
