// GLObject.h — base of every drawable placed in the world: a frame, a bounding
// sphere with the last frustum test, and a depth key for sorting. The world drives
// each object through Clip, sorting by the key, then Draw when active and not culled.
// Needs the foundation math and containers, OpenGL; GLCamera for the frustum planes.
#pragma once

#include "foundation/DSSortableObject.h"
#include "foundation/M3Reference.h"
#include "render/GLClip.h"

#include <GL/gl.h>

class GLObject : public GLClip, public M3Reference, public DSSortableObject {
  public:
    bool active = false;      // only active objects are clipped and drawn
    bool transparent = false; // read once, when the world takes the object
    unsigned placements = 0;  // how often PlaceAt put the object somewhere new

    GLObject() = default;
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    // Culls the bounding sphere against the camera's planes (retrying the mirror
    // image below the water while the camera is mirrored) and stores the whole-number
    // distance from the near plane.
    void Clip(GLCamera& camera, const M3Matrix* parent) override;
    ~GLObject() override = default;
    virtual float GetDistance() { return distance; }
    // Pushes the modelview matrix, applies the frame, draws, pops.
    virtual void Draw(GLCamera& camera) = 0;

    float GetSortKey() override { return GetDistance(); }

    // Puts the object at `position` as a placement, not motion: what follows it (an
    // emitter's stream, a positioned sound) starts again from there rather than
    // taking the jump for a speed.
    void PlaceAt(const M3Vector& position) {
        SetPosition(position);
        ++placements;
    }

    // Multiplies the modelview matrix by the object's frame; callers push and pop.
    void ApplyFrame() const { glMultMatrixf(m); }

    // How much of the object stands wholly above the water plane y = 0, which the world
    // may then draw before the sky and the sea that cover the rest: Everything, Nothing,
    // or Part, which the object draws alone while the camera's waterPart asks for it
    // (and the rest when it asks for that). By default the bounding sphere decides, at
    // the place the parent's frame (when given) puts it.
    enum class AboveWater { Nothing, Part, Everything };
    virtual AboveWater StandsAboveWater(const M3Matrix* parent);

    // Whether Draw colours only the pixels of its own opaque surface, whole, and writes
    // their depth: no blending over what lies behind it, no glow around it. The world
    // may then draw the object before the backgrounds, which fill only what it left.
    virtual bool DrawsSolid() { return false; }

  protected:
    // The sphere test at point p (in the world's coordinates): sets `distance` to the
    // signed near-plane distance and returns whether the sphere is outside.
    bool IsOutside(const GLCamera& camera, float x, float y, float z);
};
