// GLWorld.cpp — the world's lists and its frame pipeline: cull, sort, drive the
// positioned sounds, draw backgrounds, the mirrored pass, the water, the opaque
// objects nearest first, the transparent ones farthest first, halos and the sun.
// Needs a current OpenGL context and the sound device.
#include "render/GLWorld.h"

#include "render/GLCamera.h"
#include "sound/SoundDevice.h"

#include <GL/gl.h>
#include <cmath>

namespace {

constexpr int kLightUnits = 8;
constexpr float kSunDistance = 1000.0f;

template <class T> void SortAll(DSSortedArray<T, 1>& array) {
    if (array.count > 1) array.Sort(0, array.count - 1);
}

void ClipActive(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    for (int i = 0; i < objects.count; ++i)
        if (objects.items[i]->active) objects.items[i]->Clip(camera, nullptr);
}

void DrawVisible(GLObject* object, GLCamera& camera) {
    if (object->active && !object->culled) object->Draw(camera);
}

// Keys are distances, largest first: the nearest object is the last one.
void DrawNearestFirst(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    for (int i = objects.count - 1; i >= 0; --i)
        DrawVisible(objects.items[i], camera);
}

void DrawFarthestFirst(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    for (int i = 0; i < objects.count; ++i)
        DrawVisible(objects.items[i], camera);
}

} // namespace

GLWorld::~GLWorld() {
    Clear();
}

void GLWorld::AddBackground(GLBackground* background) {
    if (background) backgrounds.Add(background);
}

void GLWorld::SetBackground(GLBackground* background) {
    backgrounds.Clear();
    AddBackground(background);
}

bool GLWorld::RemoveBackground(GLBackground* background) {
    return backgrounds.Remove(background);
}

void GLWorld::ClearBackgrounds() {
    backgrounds.Clear();
}

void GLWorld::AddObject(GLObject* object) {
    if (!object) return;
    if (object->transparent)
        transparentObjects.Add(object);
    else
        opaqueObjects.Add(object);
}

bool GLWorld::RemoveObject(GLObject* object) {
    return opaqueObjects.Remove(object) || transparentObjects.Remove(object);
}

void GLWorld::AddLight(GLLight* light) {
    if (light) lights.Add(light);
}

void GLWorld::AddSoundSource(GLSoundSource* source) {
    if (source) soundSources.Add(source);
}

void GLWorld::SetSun(GLLight* light) {
    if (light == sun) return;
    delete sun;
    sun = light;
}

void GLWorld::SetWater(GLFlatTerrain* plane) {
    if (plane == water) return;
    delete water;
    water = plane;
}

void GLWorld::SetFog(float distance, const GLColor& colour) {
    // exp(−(density·z)²) = 0.01 at z = distance; 4.60517 is ln 100.
    const float density = std::sqrt(4.60517f / (distance * distance));
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, density);
}

void GLWorld::ClearObjects() {
    transparentObjects.Clear();
    opaqueObjects.Clear();
    soundSources.Clear();
    lights.Clear();
}

void GLWorld::Clear() {
    backgrounds.Clear();
    SetWater(nullptr);
    SetSun(nullptr);
}

// The nearest sources get the highest priorities, so that the farthest lose their
// channels first when the sound hardware runs short.
void GLWorld::UpdateSoundSources() {
    SoundDevice& device = GetSoundDevice();
    for (int i = soundSources.count - 1; i >= 0; --i) {
        GLSoundSource* source = soundSources.items[i];
        FM3DSound* sound = source->sound;
        switch (sound->UpdateState()) {
        case 0:
            device.SetPriority(sound->channel, i);
            source->UpdatePosition();
            break;
        case -1: {
            // New, failed before, or a looping sound whose channel was taken: start it.
            const SampleHandle sample = sound->sample->handle;
            device.SetSampleDefaults(sample, kKeepValue, kKeepValue, kKeepValue, i);
            const int channel = device.PlaySound(kFreeChannel, sample);
            sound->channel = channel >= 0 ? channel : -1;
            if (channel >= 0) source->UpdatePosition();
            break;
        }
        default: // stopped for good
            break;
        }
    }
}

// The sun as unit 0 when active, then the active lights nearest first, eight units in
// all. With enable the units are set up and the main light chosen; without, the same
// units are only placed again under the current modelview.
void GLWorld::PlaceLights(GLCamera& camera, bool enable) {
    int unit = 0;
    if (sun && sun->active) {
        if (enable) {
            sun->SetPosition(camera.GetPosition() + sun->direction * kSunDistance);
            sun->Clip(camera, nullptr);
            sun->Enable(unit);
        } else {
            sun->Place(unit);
        }
        ++unit;
    }
    bool mainLight = false;
    for (int i = lights.count - 1; i >= 0 && unit < kLightUnits; --i) {
        GLLight* light = lights.items[i];
        if (!light->active) continue;
        if (!enable) {
            light->Place(unit++);
            continue;
        }
        light->Enable(unit++);
        if (!mainLight) {
            mainLight = true;
            camera.lightDirectional = light->directional;
            camera.lightVector = light->directional ? light->direction : light->GetPosition();
        }
    }
    if (enable && !mainLight && sun && sun->active) {
        camera.lightDirectional = true;
        camera.lightVector = sun->direction;
    }
}

void GLWorld::Draw(GLCamera* camera) {
    if (!camera) return;
    GLCamera& view = *camera;

    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const bool reflects = Reflects();
    if (reflects) view.mirrored = true;

    // Culling uses the planes of the previous frame's view.
    for (int i = 0; i < lights.count; ++i)
        if (lights.items[i]->active) lights.items[i]->Clip(view, nullptr);
    SortAll(lights);
    for (int i = 0; i < kLightUnits; ++i)
        glDisable(GL_LIGHT0 + i);

    ClipActive(opaqueObjects, view);
    ClipActive(transparentObjects, view);
    SortAll(opaqueObjects);
    SortAll(transparentObjects);
    SortAll(soundSources);
    UpdateSoundSources();

    if (backgrounds.count > 0) {
        view.ApplyViewRotation();
        for (int i = 0; i < backgrounds.count; ++i)
            backgrounds.items[i]->Draw(i > 0);
    }

    view.ApplyView();

    if (reflects) {
        // The scene once more, mirrored below the water; the mirror turns the winding.
        glPushMatrix();
        glScalef(1.0f, -1.0f, 1.0f);
        PlaceLights(view, true);
        glCullFace(GL_FRONT);
        DrawNearestFirst(opaqueObjects, view);
        DrawFarthestFirst(transparentObjects, view);
        glCullFace(GL_BACK);
        glPopMatrix();
        view.mirrored = false;
        PlaceLights(view, false);
    } else {
        PlaceLights(view, true);
    }

    if (water && water->visible) water->Draw(view);
    DrawNearestFirst(opaqueObjects, view);
    DrawFarthestFirst(transparentObjects, view);
    for (int i = 0; i < lights.count; ++i)
        DrawVisible(lights.items[i], view); // halos
    if (sun) DrawVisible(sun, view);
}
