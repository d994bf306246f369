// GLObjects.h — a group of drawables whose frames are given relative to the group's
// frame: a loaded model, a paragraph of 3D text. The group owns its members, clips
// them at the place where it draws them, and draws the active, unculled ones.
// Needs GLObject and the foundation list.
#pragma once

#include "foundation/DSList.h"
#include "render/GLObject.h"

class GLObjects : public GLObject, public DSList<GLObject, 1> {
  public:
    GLObjects() = default;
    ~GLObjects() override = default;

    // Appends a member (the group takes it) and raises the group's radius to the
    // member's radius when that is larger.
    void Add(GLObject* member);

    // Clips the group; when it is in view, clips every member, active or not, against
    // the group's frame composed with the parent.
    void Clip(GLCamera& camera, const M3Matrix* parent) override;
    void Draw(GLCamera& camera) override;
    // Everything when every member's sphere, where the group puts it, clears the water
    // (the group's own sphere need not hold its members' offsets).
    AboveWater StandsAboveWater(const M3Matrix* parent) override;
    // When every member does.
    bool DrawsSolid() override;

    // A new group sharing the shapes and materials of a model's meshes: one new active
    // mesh per member, in order; identity frame, not active. Members that are not
    // meshes are skipped. Defined with GLMesh, whose constructor it needs.
    static GLObjects* Instance(GLObjects* model);
};
