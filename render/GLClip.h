// GLClip.h — the culling state of a drawable: bounding sphere, result of the last
// view-frustum test and the whole-number depth key the world sorts by.
// Needs nothing but forward declarations; GLObject implements the test.
#pragma once

class GLCamera;
class M3Matrix;

class GLClip {
  public:
    bool culled = false;   // the last Clip found the sphere wholly outside the view
    float distance = 0.0f; // whole-number distance from the near plane after Clip
    float radius = 0.0f;   // bounding sphere around the origin, in the parent's units

    // Frustum test against the camera's planes; parent is the frame the object's own
    // frame is given in, or null for an object held directly by the world.
    virtual void Clip(GLCamera& camera, const M3Matrix* parent) = 0;

  protected:
    GLClip() = default;
    ~GLClip() = default; // never deleted through this base; GLObject's destructor is virtual
};
