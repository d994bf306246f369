// GLWorld.cpp — the world's lists and its frame, one function per stage: cull and
// sort, drive the positioned sounds, draw backgrounds (or the solid objects first and
// the backgrounds behind them), the mirrored pass, the water, the opaque objects nearest
// first, the transparent ones farthest first, halos and the sun. Needs a current OpenGL
// context.
#include "render/GLWorld.h"

#include "render/GLCamera.h"
#include "render/GLFrameProfile.h"

#include <GL/gl.h>
#include <cmath>

namespace {

constexpr int kLightUnits = 8;
constexpr float kSunDistance = 1000.0f;

template <class T> void SortAll(DSSortedArray<T, 1>& array) {
    if (array.count > 1) array.Sort(0, array.count - 1);
}

// What the frustum keeps but the fog hides wholly (and, while the reflection is drawn,
// its mirror image too) is culled as well: it would change no pixel.
void ClipActive(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    for (int i = 0; i < objects.count; ++i) {
        GLObject* object = objects.items[i];
        if (!object->active) continue;
        object->Clip(camera, nullptr);
        if (object->culled) continue;
        const float x = object->m[12], y = object->m[13], z = object->m[14], r = object->radius;
        object->culled =
            camera.HiddenByFog(x, y, z, r) && (!camera.mirrored || camera.HiddenByFog(x, -y, z, r));
    }
}

bool DrawVisible(GLObject* object, GLCamera& camera) {
    if (!object->active || object->culled) return false;
    object->Draw(camera);
    GLFrameProfile::Add(GLFrameProfile::Objects);
    return true;
}

// Keys are distances, largest first: the nearest object is the last one.
int DrawNearestFirst(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    int drawn = 0;
    for (int i = objects.count - 1; i >= 0; --i)
        drawn += DrawVisible(objects.items[i], camera);
    return drawn;
}

int DrawFarthestFirst(DSSortedArray<GLObject, 1>& objects, GLCamera& camera) {
    int drawn = 0;
    for (int i = 0; i < objects.count; ++i)
        drawn += DrawVisible(objects.items[i], camera);
    return drawn;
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

// The frame's stages, in order. Culling uses the planes of the previous frame's view.
// The picture is that of drawing the backgrounds, the reflection, the water, the
// opaque objects nearest first, the transparent ones farthest first, the halos and the
// sun, in this order; but what stands wholly above the water is drawn right after the
// backgrounds, so that the depth test spares the pixels it covers in the reflection
// and the sea, which lie below it. When the backgrounds fill only empty pixels and
// every opaque object draws solid, the backgrounds wait until the opaque objects above
// the water and those of the reflection are drawn: they then fill only what those left.
void GLWorld::Draw(GLCamera* camera) {
    if (!camera) return;
    using Profile = GLFrameProfile;
    GLCamera& view = *camera;
    const bool reflects = Reflects();
    BeginFrame(view, reflects);
    CullAndSort(view);
    UpdateSoundSources();
    Profile::Mark(Profile::SetUp);
    const bool backgroundsLater = BackgroundsFillOnlyEmptyPixels() && OpaqueObjectsDrawSolid();
    if (!backgroundsLater) {
        DrawBackgrounds(view, false);
        Profile::Mark(Profile::Backgrounds);
    }
    view.ApplyView();
    PlaceLights(view, true);
    view.mirrored = false;
    int drawn = DrawOpaque(view, true);
    Profile::Mark(Profile::Opaque);
    if (reflects) drawn += DrawMirrored(view, true, !backgroundsLater);
    Profile::Mark(Profile::Mirrored);
    if (backgroundsLater) {
        glPushMatrix();
        DrawBackgrounds(view, drawn > 0);
        glPopMatrix();
        Profile::Mark(Profile::Backgrounds);
        if (reflects) DrawMirrored(view, false, true);
        Profile::Mark(Profile::Mirrored);
    }
    if (water && water->visible) water->Draw(view);
    Profile::Mark(Profile::Water);
    DrawOpaque(view, false);
    Profile::Mark(Profile::Opaque);
    DrawFarthestFirst(transparentObjects, view);
    Profile::Mark(Profile::Transparent);
    DrawHalos(view);
    Profile::Mark(Profile::Halos);
}

// The opaque objects nearest first: with `first`, what stands wholly above a visible
// water plane (everything when there is none); otherwise the rest. Only from above the
// water does nothing below it lie in front of what stands above it.
int GLWorld::DrawOpaque(GLCamera& view, bool first) {
    int drawn = 0;
    using Part = GLObject::AboveWater;
    const bool hasWater = water && water->visible;
    const bool split = hasWater && view.GetPosition().y > 0.0f;
    for (int i = opaqueObjects.count - 1; i >= 0; --i) {
        GLObject* object = opaqueObjects.items[i];
        if (!object->active || object->culled) continue;
        Part above = Part::Everything;
        if (hasWater) above = split ? object->StandsAboveWater(nullptr) : Part::Nothing;
        if (above == Part::Everything && !first) continue;
        if (above == Part::Nothing && first) continue;
        if (above == Part::Part)
            view.waterPart = first ? GLCamera::WaterPart::AboveWater : GLCamera::WaterPart::Rest;
        drawn += DrawVisible(object, view);
        view.waterPart = GLCamera::WaterPart::Whole;
    }
    return drawn;
}

// The world's ambient light, every light unit off until the lights are placed, and the
// camera told how far the fog lets it see, how large a unit looks on the screen and
// whether objects are also seen in the mirror below the water.
void GLWorld::BeginFrame(GLCamera& view, bool reflects) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    view.ReadFogDepth();
    view.ReadPixelScale();
    if (reflects) view.mirrored = true;
    for (int i = 0; i < kLightUnits; ++i)
        glDisable(GL_LIGHT0 + i);
}

bool GLWorld::BackgroundsFillOnlyEmptyPixels() const {
    for (int i = 0; i < backgrounds.count; ++i)
        if (!backgrounds.items[i]->FillsOnlyEmptyPixels()) return false;
    return true;
}

bool GLWorld::OpaqueObjectsDrawSolid() {
    for (int i = 0; i < opaqueObjects.count; ++i) {
        GLObject* object = opaqueObjects.items[i];
        if (object->active && !object->culled && !object->DrawsSolid()) return false;
    }
    return true;
}

void GLWorld::CullAndSort(GLCamera& view) {
    for (int i = 0; i < lights.count; ++i)
        if (lights.items[i]->active) lights.items[i]->Clip(view, nullptr);
    SortAll(lights);
    ClipActive(opaqueObjects, view);
    ClipActive(transparentObjects, view);
    SortAll(opaqueObjects);
    SortAll(transparentObjects);
    SortAll(soundSources);
}

// Under the rotation-only view; every layer after the first lies over the earlier ones.
// With nothing drawn since the depth buffer was cleared, its test could only pass: it
// is left off.
void GLWorld::DrawBackgrounds(GLCamera& view, bool overObjects) {
    if (backgrounds.count == 0) return;
    view.ApplyViewRotation();
    const bool untested = !overObjects && glIsEnabled(GL_DEPTH_TEST);
    if (untested) glDisable(GL_DEPTH_TEST);
    for (int i = 0; i < backgrounds.count; ++i)
        backgrounds.items[i]->Draw(i > 0);
    if (untested) glEnable(GL_DEPTH_TEST);
}

// The scene's opaque objects, its transparent ones or both once more, mirrored below
// the water, with the lights placed in the mirror; the mirror turns the winding. The
// lights are then placed again for the view above the water.
int GLWorld::DrawMirrored(GLCamera& view, bool opaque, bool transparent) {
    int drawn = 0;
    view.mirrored = true;
    glPushMatrix();
    glScalef(1.0f, -1.0f, 1.0f);
    PlaceLights(view, false);
    glCullFace(GL_FRONT);
    if (opaque) drawn += DrawNearestFirst(opaqueObjects, view);
    if (transparent) drawn += DrawFarthestFirst(transparentObjects, view);
    glCullFace(GL_BACK);
    glPopMatrix();
    view.mirrored = false;
    PlaceLights(view, false);
    return drawn;
}

// The lights' halos, then the sun.
void GLWorld::DrawHalos(GLCamera& view) {
    for (int i = 0; i < lights.count; ++i)
        DrawVisible(lights.items[i], view);
    if (sun) DrawVisible(sun, view);
}
