// GLScene.h — one stage of the program: entered with Load, run a frame at a time by
// Update (which returns the index of the scene for the next frame), left with Unload.
// A plain GLScene is the placeholder. Needs nothing.
#pragma once

class GLApp;

class GLScene {
  public:
    virtual bool Load(GLApp*) { return true; }
    // Harmless on a scene that is not loaded.
    virtual void Unload(GLApp*) {}
    virtual int Update(GLApp*) { return 0; }
    virtual ~GLScene() = default;
};
