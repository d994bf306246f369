// GLWorld.h — everything a scene hands over for drawing (backgrounds, opaque and
// transparent drawables, lights, the sun, the water, positioned sounds) and the
// frame pipeline that culls, sorts and draws them through the camera.
// Needs the foundation containers, the drawables' interfaces and the sound layer.
#pragma once

#include "foundation/DSArray.h"
#include "foundation/DSSortedArray.h"
#include "foundation/GLColor.h"
#include "render/GLBackground.h"
#include "render/GLFlatTerrain.h"
#include "render/GLLight.h"
#include "render/GLObject.h"
#include "render/GLSoundSource.h"

class GLCamera;

class GLWorld {
  public:
    DSArray<GLBackground, 1> backgrounds{2};
    DSSortedArray<GLObject, 1> opaqueObjects{32};
    DSSortedArray<GLObject, 1> transparentObjects{16};
    DSSortedArray<GLSoundSource, 1> soundSources;
    DSSortedArray<GLLight, 1> lights{8}; // lights other than the sun
    GLFlatTerrain* water = nullptr;      // owned, may be null
    GLLight* sun = nullptr;              // owned, may be null
    GLColor ambient{0.0f, 0.0f, 0.0f, 1.0f};

    GLWorld() = default;
    ~GLWorld();
    GLWorld(const GLWorld&) = delete;
    GLWorld& operator=(const GLWorld&) = delete;

    // The world owns everything handed to it from here on.
    void AddBackground(GLBackground* background);
    void SetBackground(GLBackground* background); // replaces every present layer
    bool RemoveBackground(GLBackground* background);
    void ClearBackgrounds();
    void AddObject(GLObject* object); // into the list its transparent flag picks now
    bool RemoveObject(GLObject* object);
    void AddLight(GLLight* light);
    void AddSoundSource(GLSoundSource* source);
    void SetSun(GLLight* light);         // deletes the present sun; null for none
    void SetWater(GLFlatTerrain* plane); // deletes the present water; null for none
    // Exponential fog that falls to 1 % at the given distance.
    void SetFog(float distance, const GLColor& colour);
    void ClearObjects(); // transparent, opaque, sound sources, lights
    void Clear();        // backgrounds, water, sun

    // One frame through the camera.
    void Draw(GLCamera* camera);

  private:
    bool Reflects() const { return water && water->visible && water->reflective; }
    void PlaceLights(GLCamera& camera, bool enable);
    void UpdateSoundSources();

    // The stages of Draw.
    void BeginFrame(GLCamera& view, bool reflects);
    void CullAndSort(GLCamera& view);
    // Each returns how many objects it drew.
    void DrawBackgrounds(GLCamera& view, bool overObjects);
    int DrawMirrored(GLCamera& view, bool opaque, bool transparent);
    bool BackgroundsFillOnlyEmptyPixels() const;
    bool OpaqueObjectsDrawSolid();
    int DrawOpaque(GLCamera& view, bool first);
    void DrawHalos(GLCamera& view);
};
