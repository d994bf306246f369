// IntroScene.cpp — the cinematic's loading, its eight steps and its help lines.
#include "scenes/IntroScene.h"

#include "app/GLApp.h"
#include "app/GLPadHelp.h"
#include "data/DRZipFile.h"
#include "platform/FrameClock.h"
#include "render/GLCamera.h"
#include "render/GLFlatTerrain.h"
#include "render/GLHeightField.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLOutlineFont.h"
#include "render/GLParagraph.h"
#include "render/GLStarfield.h"
#include "render/GLSunLight.h"
#include "render/GLText.h"
#include "render/GLWorld.h"
#include "sound/DRZipFileSound.h"
#include "sound/FMMusic.h"
#include "sound/FMSample.h"
#include "sound/FMSound.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <memory>

float IntroScene::flightSpeed = 0.0f;
float IntroScene::approachAltitude = 0.0f;
float IntroScene::flightAltitude = 0.0f;

namespace {

const IslandScene::FleetPlacement kFleet = {
    {600, -2, 300},
    {{-300, 15, 300}, {-270, 55, 320}, {-280, 50, 310}},
    {{-500, 35, 310}, {-510, 25, 320}, {-525, 65, 330}},
    {{-514, 25, 320}, {-304, 15, 300}}, // beside the second wildcat and the first zero
};

const char* const kTitle[2] = {"A long time ago,              ", "in a galaxy NOT SO far away..."};

const char* const kStory[16] = {
    "Corvane Demo",
    "Episode III",
    "\"Brakewater!\"",
    " ",
    "The last effort to strike the",
    "Republican army has descreased",
    "the power of the Empire.",
    " ",
    "The final battle is near and the",
    "imperial fighters are searching for",
    "the republican carriers near three",
    "rocks in the Delta quadrant.",
    " ",
    "The pilots of both sides know that",
    "this skirmish is decisive and",
    "they'll fight with great valour.",
};

const char* const kHelpLines[] = {
    "[F1]    Help",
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

// A font reference held while the lines that share the font are made.
struct HeldFont {
    explicit HeldFont(GLOutlineFont* font) : font(font->AddRef()) {}
    ~HeldFont() { font->Release(); }
    GLOutlineFont* font;
};

GLMaterial* Material(const GLColor& ambient, const GLColor& diffuse) {
    auto* material = new GLMaterial;
    material->ambient = ambient;
    material->diffuse = diffuse;
    return material->AddRef();
}

// Lines of one paragraph, each turned to face the camera and set one unit below the last.
GLParagraph* Paragraph(const char* const* lines, int count, GLOutlineFont* font, GLMaterial* material,
                       float x) {
    auto* paragraph = new GLParagraph;
    for (int i = 0; i < count; ++i) {
        auto* line = new GLText(lines[i], font, material);
        line->TurnY(3.1415f);
        line->Move({x, -float(i), 0.0f});
        line->active = true;
        paragraph->Add(line);
    }
    paragraph->active = true;
    return paragraph;
}

} // namespace

bool IntroScene::Load(GLApp* app) {
    app->helpMode = 0;
    GLCamera& camera = *app->camera;
    camera.SetPerspective(60.0f, float(app->width) / float(app->height), 0.5f, 3000.0f);
    camera.SetPosition({0.0f, 10.0f, 0.0f});
    // The sequence is laid out for a camera looking along +z with +y up, as a new one
    // does; one that comes back from the fly-through may be turned, tilted or rolled
    // any way, which could leave a step waiting for ever. Every visit starts level.
    camera.SetXAxis({1.0f, 0.0f, 0.0f});
    camera.SetYAxis({0.0f, 1.0f, 0.0f});
    camera.SetZAxis({0.0f, 0.0f, 1.0f});
    GLWorld* world = app->world;
    world->ambient = GLColor(1, 1, 1, 1);
    phase = 0;
    timer = 0.0f;
    loaded = false;

    try {
        DRZipFile archive(kDataArchive);
        LoadSkybox(archive);
        LoadStory(app, archive);
        LoadSun(app, archive);
        LoadSea(app, archive);
        LoadFleet(app, archive, kFleet);
        LoadFireAndSmoke(app, archive, kFleet);
        LoadIslands(app, archive);
        LoadSamples(archive);
        music = LoadMusic(archive, "dvorak.mid");
        if (!music) Exception::Raise("An entry of the data archive is missing.");
        GetSoundDevice().SetSongMasterVolume(music->handle, 64);
        GetSoundDevice().PlaySong(music->handle);
    } catch (const Exception&) {
        return false;
    }
    timer = 0.0f;
    loaded = true;
    return true;
}

// The star field, the two fonts, the opening lines and the story.
void IntroScene::LoadStory(GLApp* app, DRZipFile& archive) {
    GLWorld* world = app->world;
    std::unique_ptr<DRImage> stars(archive.LoadImage("stars.jpg"));
    if (!stars) Exception::Raise("An entry of the data archive is missing.");
    starfield = new GLStarfield(50.0f, 6000, new GLTexture(stars.get(), false), 20.0f);
    world->SetBackground(starfield);

    HeldFont verdana(new GLOutlineFont(app->hdc, "Verdana", 24, 0, 0.15f, 700, false));
    HeldFont courier(new GLOutlineFont(app->hdc, "Courier New", 24, 0, 0.2f, 700, false));

    GLMaterial* blue = Material({0.25f, 0.25f, 0.5f, 1.0f}, {0.25f, 0.25f, 1.0f, 1.0f});
    title = Paragraph(kTitle, 2, courier.font, blue, 4.0f);
    blue->Release();
    title->Move({0.0f, 10.0f, 16.0f});
    world->AddObject(title);

    GLMaterial* yellow = Material({0.25f, 0.25f, 0.25f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f});
    story = Paragraph(kStory, 16, verdana.font, yellow, 0.0f);
    yellow->Release();
    story->RotateX(1.047f); // leaning back by 60 degrees
    story->Move({0.0f, 1.0f, 14.0f});
    world->AddObject(story);
}

void IntroScene::Unload(GLApp* app) {
    app->helpMode = 1;
    UnloadIslandScene(app);
    starfield = nullptr;
    story = nullptr;
    title = nullptr;
    if (music) {
        GetSoundDevice().StopSong(music->handle);
        delete music;
        music = nullptr;
    }
    loaded = false;
}

int IntroScene::Update(GLApp* app) {
    help.Follow(app->pad);
    const float dt = frameTime;
    timer += dt;
    if (!loaded) return 1; // without its world the sequence has nothing to play
    GLCamera& camera = *app->camera;
    if (phase < 0 || phase > 7) phase = 0;
    switch (phase) {
    case 0:
        Crawl(app, dt);
        break;
    case 1:
        Dawn(app, dt, true);
        if (camera.GetZAxis().y > 0.0f) {
            camera.RotateX(0.1f * dt);
            camera.TurnY(-0.1f * dt);
        } else if (sun->culled) {
            phase = 2;
        } else {
            // Level with the horizon while the sun is still in view, the camera would
            // stand still for ever: it keeps turning until the sun has left the view.
            camera.TurnY(-0.1f * dt);
        }
        break;
    case 2:
        TurnFromSun(app, dt);
        break;
    case 3: {
        const M3Vector v = islands[0]->GetPosition() - camera.GetPosition();
        if (M3Vector::Dot(v, camera.GetXAxis()) < 0.0f)
            camera.TurnY(-0.1f * dt);
        else
            phase = 4;
        break;
    }
    case 4:
        Approach(app, dt);
        break;
    case 5:
        if (timer >= 5.0f) {
            SetFleetActive(true);
            AddSoundSources(app->world);
            camera.TurnY(0.1f * dt);
            phase = 6;
        }
        break;
    case 6:
        MoveFleet(dt);
        if (camera.GetZAxis().x < 0.0f) {
            camera.Move({0.0f, 0.25f * dt, 0.0f});
            camera.TurnY(0.2f * dt);
        } else if (timer >= 5.0f) {
            phase = 7;
            app->helpMode = 2;
        }
        break;
    case 7:
        MoveFleet(dt);
        FreeFlight(app, dt, {flightSpeed, flightAltitude});
        break;
    }
    return 1;
}

// Step 0: the text drifts away; after a minute the view lifts to the sky until the
// story has left it, and the day is prepared in the dark.
void IntroScene::Crawl(GLApp* app, float dt) {
    GLWorld* world = app->world;
    GLCamera& camera = *app->camera;
    if (timer < 60.0f) {
        if (starfield) {
            starfield->frame.RotateY(0.06f * dt);
            starfield->frame.RotateX(0.04f * dt);
        }
        if (title) title->Move({0.0f, 0.6f * dt, 0.0f});
        if (story) story->Move({0.0f, 0.2f * dt, 0.2f * dt});
        return;
    }
    camera.RotateX(-0.2f * dt);
    camera.TurnY(-0.2f * dt);
    if (!story) return;
    story->Move({0.0f, 0.2f * dt, 0.2f * dt});
    if (title) {
        title->Move({0.0f, 0.6f * dt, 0.0f});
        if (title->culled) {
            world->RemoveObject(title);
            title = nullptr;
        }
    }
    if (!story->culled) return;
    world->RemoveObject(story);
    story = nullptr;
    sun->active = true;
    sun->colour = GLColor(0, 0, 0, 1);
    sea->visible = true;
    SetIslandsActive(true);
    world->AddBackground(skybox);
    world->SetFog(1000.0f, GLColor(0, 0, 0, 1));
    world->ambient = GLColor(0, 0, 0, 1);
    phase = 1;
}

// The stars fade out over 20 seconds while the sky, the sun, the fog and the ambient
// light fade in.
void IntroScene::Dawn(GLApp* app, float dt, bool fog) {
    if (!starfield) return;
    float b = starfield->colour.r - 0.05f * dt;
    if (b < 0.0f) {
        b = 0.0f;
        app->world->RemoveBackground(starfield);
        starfield = nullptr;
    } else {
        starfield->colour = GLColor(b, b, b, 1.0f);
    }
    const float d = 1.0f - b;
    skybox->colour = GLColor(d, d, d, 1.0f);
    sun->colour = GLColor(d, d, d, 1.0f);
    if (fog) {
        const GLColor fogColour(0.4f * d, 0.4f * d, d, 1.0f);
        glFogfv(GL_FOG_COLOR, fogColour);
    }
    app->world->ambient = GLColor(0.5f * d, 0.5f * d, 0.5f * d, 1.0f);
}

// Step 2: the dawn ends; once the sun is out of view the music gives way to the sea
// and the wind.
void IntroScene::TurnFromSun(GLApp* app, float dt) {
    if (starfield) {
        Dawn(app, dt, false);
    } else if (sun->culled) {
        if (music) {
            GetSoundDevice().StopSong(music->handle);
            delete music;
            music = nullptr;
        }
        StartAmbientLoops();
        phase = 3;
    }
    app->camera->TurnY(-0.075f * dt);
}

// Step 4: fly towards the first island climbing to 50, then circle its middle at
// height 32 until the sun stands on the right-hand side.
void IntroScene::Approach(GLApp* app, float dt) {
    GLCamera& camera = *app->camera;
    M3Vector eye = camera.GetPosition();
    if (std::fabs(std::trunc(eye.y - approachAltitude)) >= 2.0f) {
        approachAltitude = eye.y;
        const int wind = std::min(int(eye.y * 8.5f), 255);
        if (windSound) windSound->SetVolume(wind);
        if (waterSound) waterSound->SetVolume(255 - wind);
    }
    M3Vector v = islands[0]->GetPosition() - eye;
    const float r = islands[0]->radius;
    if (M3Vector::Dot(v, v) > r * r / 8.0f) {
        eye += camera.GetZAxis() * (20.0f * dt);
        if (eye.y + 1.5f * dt < 50.0f) eye.y += 1.5f * dt;
        camera.SetPosition(eye);
        return;
    }
    v.y = 32.0f - eye.y;
    const float length = std::sqrt(M3Vector::Dot(v, v));
    if (length > 0.0f) eye += v * (4.0f * dt / length);
    camera.SetPosition(eye);
    camera.TurnY(0.15f * dt);
    if (M3Vector::Dot(sun->direction, camera.GetXAxis()) < 0.0f) {
        phase = 5;
        timer = 0.0f;
    }
}

const char* IntroScene::GetHelpLine(int index) {
    return help.Line(index);
}
