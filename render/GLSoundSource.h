// GLSoundSource.h — a positioned sound that follows a drawable: the world sorts the
// sources by their key, gives the nearest the highest channel priorities, restarts
// looping sounds that lost their channel and lets each playing source report where
// it is. Needs the sound layer (FM3DSound, FM3DSample) and GLObject.
#pragma once

#include "foundation/DSSortableObject.h"
#include "foundation/M3Vector.h"
#include "sound/FM3DSound.h"

class GLObject;

class GLSoundSource : public DSSortableObject {
  public:
    FM3DSound* sound;      // owned; starts waiting (channel −1) so the world starts it
    GLObject* object;      // followed, not owned; must outlive the source
    M3Vector lastPosition; // last position handed over, in the sound system's coordinates
    bool placed = false;   // lastPosition holds a real position (after the first update)
    unsigned placedAs;     // the object's placements count at the last update

    // The sample stays the caller's; the source is handed to the world, which deletes it.
    GLSoundSource(FM3DSample* sample, GLObject* object);
    ~GLSoundSource();
    GLSoundSource(const GLSoundSource&) = delete;
    GLSoundSource& operator=(const GLSoundSource&) = delete;

    // The object's whole-number distance scaled by the sample's priority scale.
    float GetSortKey() override;
    // Hands the object's position and velocity to the sound's channel. The first update,
    // the first after the object was placed anew and a frame without a measurable
    // duration report no velocity.
    void UpdatePosition();
};
