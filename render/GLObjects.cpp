// GLObjects.cpp — group clipping with composed frames, group drawing, instancing.
// Needs OpenGL for the group's matrix push.
#include "render/GLObjects.h"

#include <GL/gl.h>

void GLObjects::Add(GLObject* member) {
    // A null payload would end every walk of the list early.
    if (!member) return;
    DSList<GLObject, 1>::Add(member);
    if (member->radius > radius) radius = member->radius;
}

void GLObjects::Clip(GLCamera& camera, const M3Matrix* parent) {
    GLObject::Clip(camera, parent);
    // A culled group is not drawn, so its members keep the flags of their last test.
    if (culled) return;
    for (GLObject* member = First(); member; member = Next()) {
        if (!parent) {
            member->Clip(camera, this);
        } else {
            M3Reference composed = *this;
            composed.Compose(*parent);
            member->Clip(camera, &composed);
        }
    }
}

GLObject::AboveWater GLObjects::StandsAboveWater(const M3Matrix* parent) {
    M3Reference frame = *this;
    if (parent) frame.Compose(*parent);
    bool any = false;
    for (GLObject* member = First(); member; member = Next()) {
        if (member->StandsAboveWater(&frame) != AboveWater::Everything) return AboveWater::Nothing;
        any = true;
    }
    return any ? AboveWater::Everything : GLObject::StandsAboveWater(parent);
}

bool GLObjects::DrawsSolid() {
    for (GLObject* member = First(); member; member = Next())
        if (!member->DrawsSolid()) return false;
    return true;
}

void GLObjects::Draw(GLCamera& camera) {
    glPushMatrix();
    ApplyFrame();
    for (GLObject* member = First(); member; member = Next())
        if (member->active && !member->culled) member->Draw(camera);
    glPopMatrix();
}
