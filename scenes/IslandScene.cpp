// IslandScene.cpp — loading the world the two scenes share, the fleet's passage, the
// free flight and the ambient mix, and taking it all down again. Every missing or
// broken archive entry throws Exception, which the scene's Load turns into false.
#include "scenes/IslandScene.h"

#include "app/GLApp.h"
#include "data/DRZipFile.h"
#include "platform/VirtualKeys.h"
#include "render/DR3DSModel.h"
#include "render/GLAnimatedTexture.h"
#include "render/GLCamera.h"
#include "render/GLEmitter.h"
#include "render/GLFlatTerrain.h"
#include "render/GLHeightField.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLObjects.h"
#include "render/GLSoundSource.h"
#include "render/GLSunLight.h"
#include "render/GLTrees.h"
#include "render/GLWorld.h"
#include "sound/DRZipFileSound.h"
#include "sound/FM3DSample.h"
#include "sound/FMSound.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr float kQuarterTurn = 1.57075f;
constexpr float kWaterLevel = 4.0f;
constexpr int kTreesPerIsland = 128;

struct IslandRow {
    const char* colourPicture;
    const char* heightPicture;
    float height;
    float x, z;
    const char* trees;
    float treeLine;
};

const IslandRow kIslands[3] = {
    {"terrain1.jpg", "terrain1.png", 32.0f, 500.0f, 0.0f, "trees1.png", 26.0f},
    {"terrain2.jpg", "terrain2.png", 32.0f, 1000.0f, 500.0f, "trees2.png", 24.0f},
    {"terrain3.jpg", "terrain3.png", 12.0f, 1000.0f, -500.0f, "trees3.png", 4.0f},
};

// A counted reference held while a loading step builds the holders of a shared
// resource, so that the resource goes away if the step fails half way.
template <class T> class Held {
  public:
    explicit Held(T* resource) : resource(resource) { resource->AddRef(); }
    ~Held() { resource->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    operator T*() const { return resource; }
    T* operator->() const { return resource; }

  private:
    T* resource;
};

// The scenes need every entry they name: a missing one fails the loading step.
template <class T> T* Need(T* loaded) {
    if (!loaded) Exception::Raise("An entry of the data archive is missing.");
    return loaded;
}

std::unique_ptr<DRImage> Picture(DRZipFile& archive, const char* name) {
    return std::unique_ptr<DRImage>(Need(archive.LoadImage(name)));
}

GLTexture* Texture(DRZipFile& archive, const char* name, bool repeat) {
    return new GLTexture(Picture(archive, name).get(), repeat);
}

// Moved into place, then laid level and turned to fly along +x.
void Place(GLObjects* model, const M3Vector& at) {
    model->Move(at);
    model->RotateX(-kQuarterTurn);
    model->TurnY(-kQuarterTurn);
}

// A white material showing the picture; trees are lit by the ambient light alone.
GLMaterial* LoadTreeMaterial(DRZipFile& archive, const char* name) {
    Held<GLTexture> texture(Texture(archive, name, false));
    auto* material = new GLMaterial;
    material->ambient = GLColor(1, 1, 1, 1);
    material->diffuse = GLColor(1, 1, 1, 1);
    material->texture = texture->AddRef();
    return material;
}

void SetActive(GLObject* object, bool active) {
    if (object) object->active = active;
}

// A pad's or joystick's stick pushed all the way turns the view as fast as a brisk
// sweep of the mouse: 12 pixels a frame (at 60 frames a second, across an 800 pixel
// window in a little over a second) at the mouse's 0.15 per pixel and second, which
// is 1.8 radians (about 100 degrees) a second, a full circle in 3.5 seconds.
constexpr float kBriskSweepPixels = 12.0f;
constexpr float kFullStickTurn = 0.15f * kBriskSweepPixels;

// The pads' and joysticks' share of a frame of flight, the same moves the keys and
// the mouse make: triggers change the speed at the arrow keys' rate and within their
// limits, a moved throttle sets it, shoulders and a stick's sideways axis roll at the
// roll keys' rate, the stick turns and climbs.
void PadFlight(GLCamera& camera, const GLPadInput& pad, float dt, float& speed) {
    if (pad.faster > 0.0f) speed = std::min(speed + 15.0f * pad.faster * dt, 55.0f);
    if (pad.slower > 0.0f) speed = std::max(speed - 15.0f * pad.slower * dt, 0.0f);
    if (pad.throttle >= 0.0f) speed = std::clamp(pad.throttle, 0.0f, 1.0f) * 55.0f;
    if (pad.roll != 0.0f) camera.RotateZ(0.2f * pad.roll * dt);
    if (pad.turn != 0.0f) camera.RotateY(-pad.turn * kFullStickTurn * dt);
    if (pad.climb != 0.0f) camera.RotateX(-pad.climb * kFullStickTurn * dt);
}

// One step of the passage: past x = 3000 an object comes round again at −1500, a
// placement that its fire, smoke and sound do not take for motion.
void Cross(GLObject* object, float step) {
    if (!object) return;
    object->Move({step, 0.0f, 0.0f});
    if (object->m[12] > 3000.0f) object->PlaceAt({-1500.0f, object->m[13], object->m[14]});
}

} // namespace

void IslandScene::LoadSkybox(DRZipFile& archive) {
    static const char* const kFaces[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg",
                                          "SkyboxRight.jpg", "SkyboxBack.jpg"};
    std::unique_ptr<Held<GLTexture>> faces[5];
    GLTexture* textures[5];
    for (int i = 0; i < 5; ++i) {
        faces[i] = std::make_unique<Held<GLTexture>>(Texture(archive, kFaces[i], false));
        textures[i] = *faces[i];
    }
    skybox = new GLMirroredSkybox(textures, GL_ONE, GL_ONE);
    skybox->colour = GLColor(0, 0, 0, 1);
    skybox->frame.TurnY(3.14159f);
}

void IslandScene::LoadSun(GLApp* app, DRZipFile& archive) {
    Held<GLTexture> halo(Texture(archive, "light.jpg", false));
    Held<GLTexture> flares(Texture(archive, "lensflares.png", false));
    sun = new GLSunLight(halo, 0.25f, M3Vector(0.0f, 0.413793f, -0.910345f), flares, 7, 0.2f);
    app->world->SetSun(sun);
    sun->active = true;
    sun->colour = GLColor(1, 1, 1, 1);
}

void IslandScene::LoadSea(GLApp* app, DRZipFile& archive) {
    std::unique_ptr<DRImage> pictures[16];
    DRImage* frames[16];
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "water%02d.jpg", i);
        pictures[i] = Picture(archive, name);
        frames[i] = pictures[i].get();
    }
    Held<GLAnimatedTexture> water(new GLAnimatedTexture(16, frames, 1.5f, true));
    Held<GLMaterial> material(new GLMaterial);
    material->ambient = GLColor(0.7f, 0.7f, 0.7f, 1.0f);
    material->diffuse = GLColor(0.0f, 0.5f, 0.9f, 1.0f);
    material->texture = water->AddRef();
    sea = new GLFlatTerrain(material, 3000.0f, 200);
    sea->visible = false;
    sea->reflective = true;
    app->world->SetWater(sea);
}

void IslandScene::LoadFleet(GLApp* app, DRZipFile& archive, const FleetPlacement& at) {
    GLWorld* world = app->world;
    auto add = [&](GLObjects* model, const M3Vector& position) {
        Place(model, position);
        model->active = false;
        world->AddObject(model);
        return model;
    };
    carrier = add(Need(LoadModel(archive, "carrier.3ds", 0)), at.carrier);
    zeros[0] = add(Need(LoadModel(archive, "zero.3ds", 0)), at.zeros[0]);
    for (int i = 1; i < 3; ++i)
        zeros[i] = add(GLObjects::Instance(zeros[0]), at.zeros[i]);
    wildcats[0] = add(Need(LoadModel(archive, "wildcat.3ds", 0)), at.wildcats[0]);
    for (int i = 1; i < 3; ++i)
        wildcats[i] = add(GLObjects::Instance(wildcats[0]), at.wildcats[i]);
}

void IslandScene::LoadFireAndSmoke(GLApp* app, DRZipFile& archive, const FleetPlacement& at) {
    std::unique_ptr<DRImage> firePicture = Picture(archive, "fire.png");
    firePicture->GreyToAlpha();
    std::unique_ptr<DRImage> smokePicture = Picture(archive, "smoke.png");
    smokePicture->ExpandGrey();
    Held<GLTexture> fireTexture(new GLTexture(firePicture.get(), false));
    Held<GLTexture> smokeTexture(new GLTexture(smokePicture.get(), false));
    for (int i = 0; i < 2; ++i) {
        // Flames: yellow turning red and clear within a second, shrinking.
        GLEmitter* fire = new GLEmitter(10, 1.0f, 15.0f, true);
        fires[i] = fire;
        fire->SetTexture(fireTexture);
        fire->alphaBlended = firePicture->hasAlpha;
        fire->baseVelocity = M3Vector(-3, 2, 0);
        fire->spread = 0.5f;
        fire->birthColour = GLColor(1, 1, 0, 1);
        fire->colourChange = GLColor(0, -1, 0, -1);
        fire->birthSize = 2.0f;
        fire->sizeGrowth = -1.5f;
        fire->active = false;
        app->world->AddObject(fire);

        // Smoke: black puffs growing and fading over four seconds, sinking at the end.
        GLEmitter* smoke = new GLEmitter(20, 4.0f, 30.0f, true);
        smokes[i] = smoke;
        smoke->SetTexture(smokeTexture);
        smoke->alphaBlended = smokePicture->hasAlpha;
        smoke->baseVelocity = M3Vector(-4, 1, 0);
        smoke->spread = 0.5f;
        smoke->birthColour = GLColor(0, 0, 0, 1);
        smoke->colourChange = GLColor(0, 0, 0, -0.25f);
        smoke->birthSize = 0.25f;
        smoke->sizeGrowth = 0.4375f;
        smoke->jerk = M3Vector(0, -1, 0);
        smoke->active = false;
        app->world->AddObject(smoke);

        fire->Move(at.fires[i]);
        smoke->Move(at.fires[i]);
    }
}

void IslandScene::LoadIslands(GLApp* app, DRZipFile& archive) {
    std::unique_ptr<Held<GLMaterial>> treeMaterials[3];
    for (int k = 0; k < 3; ++k)
        treeMaterials[k] = std::make_unique<Held<GLMaterial>>(LoadTreeMaterial(archive, kIslands[k].trees));
    Held<GLTexture> detail(Texture(archive, "detail.jpg", true));
    for (int k = 0; k < 3; ++k)
        AddIsland(app, archive, k, detail, *treeMaterials[k]);
}

void IslandScene::AddIsland(GLApp* app, DRZipFile& archive, int k, GLTexture* detail,
                            GLMaterial* treeMaterial) {
    const IslandRow& row = kIslands[k];
    Held<GLTexture> colours(Texture(archive, row.colourPicture, false));
    Held<GLMaterial> material(new GLMaterial);
    material->diffuse = GLColor(1, 1, 1, 1);
    material->texture = colours->AddRef();
    material->secondTexture = detail->AddRef();

    std::unique_ptr<DRImage> heights = Picture(archive, row.heightPicture);
    GLHeightField* island =
        new GLHeightField(heights.get(), material, 256.0f, 256.0f, row.height, kWaterLevel, 8);
    heights.release(); // the field owns its height picture now
    islands[k] = island;
    island->Move({row.x, -kWaterLevel, row.z});
    island->active = false;
    app->world->AddObject(island);

    GLTrees* stand = new GLTrees(kTreesPerIsland, 2, treeMaterial, 2.0f, 0.1f);
    treeStands[k] = stand;
    stand->Plant(*island, kTreesPerIsland, row.treeLine);
    stand->transparent = true;
    stand->Move({row.x, 2.5f, row.z});
    stand->active = false;
    app->world->AddObject(stand);
}

void IslandScene::LoadSamples(DRZipFile& archive) {
    struct Positioned {
        FM3DSample** sample;
        const char* name;
        float priorityScale;
        float minDistance;
    };
    const Positioned kPositioned[3] = {
        {&alarmSample, "alarm.wav", 0.01f, 100.0f},
        {&motorSample, "motor.wav", 0.02f, 50.0f},
        {&fireSample, "fire.wav", 0.05f, 20.0f},
    };
    SoundDevice& device = GetSoundDevice();
    for (const Positioned& p : kPositioned) {
        FM3DSample* sample = *p.sample = Need(Load3DSample(archive, p.name));
        device.SetSampleLoopMode(sample->handle, kLoopNormal);
        sample->priorityScale = p.priorityScale;
        device.SetSampleMinMaxDistance(sample->handle, p.minDistance, 1000000000.0f);
        device.SetSampleDefaults(sample->handle, kKeepValue, kKeepValue, 255, kKeepValue);
    }
    waterSample = Need(LoadSample(archive, "water.wav"));
    device.SetSampleLoopMode(waterSample->handle, kLoopNormal);
    windSample = Need(LoadSample(archive, "wind.wav"));
    device.SetSampleLoopMode(windSample->handle, kLoopNormal);
}

void IslandScene::StartAmbientLoops() {
    if (waterSample && !waterSound) {
        waterSound = new FMSound(-1, waterSample);
        waterSound->Play();
        waterSound->SetVolume(255);
    }
    if (windSample && !windSound) {
        windSound = new FMSound(-1, windSample);
        windSound->Play();
        windSound->SetVolume(32);
    }
}

void IslandScene::SetIslandsActive(bool active) {
    for (int k = 0; k < 3; ++k) {
        SetActive(islands[k], active);
        SetActive(treeStands[k], active);
    }
}

void IslandScene::SetFleetActive(bool active) {
    for (int i = 0; i < 2; ++i) {
        SetActive(fires[i], active);
        SetActive(smokes[i], active);
    }
    SetActive(carrier, active);
    for (int i = 0; i < 3; ++i) {
        SetActive(zeros[i], active);
        SetActive(wildcats[i], active);
    }
}

void IslandScene::AddSoundSources(GLWorld* world) {
    auto add = [world](FM3DSample* sample, GLObject* object) {
        if (sample && object) world->AddSoundSource(new GLSoundSource(sample, object));
    };
    add(alarmSample, carrier);
    add(fireSample, fires[0]);
    add(fireSample, fires[1]);
    for (int i = 0; i < 3; ++i) {
        add(motorSample, zeros[i]);
        add(motorSample, wildcats[i]);
    }
}

void IslandScene::MoveFleet(float dt) {
    const float step = 50.0f * dt;
    for (int i = 0; i < 3; ++i) {
        Cross(zeros[i], step);
        Cross(wildcats[i], step);
    }
    for (int i = 0; i < 2; ++i) {
        Cross(fires[i], step);
        Cross(smokes[i], step);
    }
}

void IslandScene::FreeFlight(GLApp* app, float dt, const Flight& flight) {
    if (app->ScriptFlies()) {
        LeaveCameraToScript(app, flight);
        return;
    }
    GLCamera& camera = *app->camera;
    camera.Move(camera.GetZAxis() * (flight.speed * dt));

    if (app->keys[kKeyUp]) flight.speed = std::min(flight.speed + 15.0f * dt, 55.0f);
    if (app->keys[kKeyDown]) flight.speed = std::max(flight.speed - 15.0f * dt, 0.0f);
    if (app->keys[kKeyLeft]) camera.RotateZ(-0.2f * dt);
    if (app->keys[kKeyRight]) camera.RotateZ(0.2f * dt);

    const int mouseX = app->mouseDX, mouseY = app->mouseDY;
    app->mouseDX = app->mouseDY = 0;
    const float k = 0.15f * dt;
    if (mouseX != 0) camera.RotateY(-float(mouseX) * k);
    if (mouseY != 0) camera.RotateX(-float(mouseY) * k);
    PadFlight(camera, app->pad, dt, flight.speed);

    // Over an island the camera keeps 5.5 above its ground.
    M3Vector eye = camera.GetPosition();
    for (GLHeightField* island : islands) {
        if (!island) continue;
        const M3Vector v = island->GetPosition() - eye;
        if (M3Vector::Dot(v, v) > island->radius * island->radius) continue;
        const float ground = island->HeightAt(eye.x, eye.z) + 5.5f;
        if (eye.y < ground) {
            eye.y = ground;
            break;
        }
    }
    if (eye.y < 5.5f)
        eye.y = 5.5f;
    else if (eye.y > 2500.0f)
        eye.y = 2500.0f;
    camera.SetPosition(eye);

    if (eye.y != flight.altitude) {
        flight.altitude = eye.y;
        MixAmbient(eye.y);
    }
}

void IslandScene::LeaveCameraToScript(GLApp* app, const Flight& flight) {
    app->mouseDX = app->mouseDY = 0;
    const float height = app->camera->GetPosition().y;
    if (height != flight.altitude) {
        flight.altitude = height;
        MixAmbient(height);
    }
}

float IslandScene::GroundHeight(float x, float z) const {
    float ground = 0.0f;
    for (const GLHeightField* island : islands)
        if (island) ground = std::max(ground, island->HeightAt(x, z));
    return ground;
}

void IslandScene::MixAmbient(float height) {
    const int wind = std::min(int(height * 255.0f / 30.0f), 255);
    if (windSound) windSound->SetVolume(wind);
    if (waterSound) waterSound->SetVolume(255 - wind);
}

void IslandScene::ForgetWorldObjects() {
    skybox = nullptr;
    sea = nullptr;
    sun = nullptr;
    carrier = nullptr;
    for (int i = 0; i < 3; ++i) {
        islands[i] = nullptr;
        treeStands[i] = nullptr;
        zeros[i] = nullptr;
        wildcats[i] = nullptr;
    }
    for (int i = 0; i < 2; ++i)
        fires[i] = smokes[i] = nullptr;
}

void IslandScene::UnloadIslandScene(GLApp* app) {
    // A sky box the world has not been given yet is still the scene's.
    bool skyboxHeld = skybox != nullptr;
    if (app->world) {
        for (int i = 0; i < app->world->backgrounds.count; ++i)
            if (app->world->backgrounds.items[i] == skybox) skyboxHeld = false;
        app->world->ClearObjects();
        app->world->Clear();
    }
    if (skyboxHeld) delete skybox;
    ForgetWorldObjects();
    delete alarmSample;
    delete fireSample;
    delete motorSample;
    alarmSample = fireSample = motorSample = nullptr;
    if (waterSound) waterSound->Stop();
    delete waterSound;
    delete waterSample;
    waterSound = nullptr;
    waterSample = nullptr;
    if (windSound) windSound->Stop();
    delete windSound;
    delete windSample;
    windSound = nullptr;
    windSample = nullptr;
}
