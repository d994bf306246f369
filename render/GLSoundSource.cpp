// GLSoundSource.cpp — the sort key and position update of a positioned sound.
// Needs the frame clock for the velocity and the sound device for the channel.
#include "render/GLSoundSource.h"

#include "platform/FrameClock.h"
#include "render/GLObject.h"

#include <cmath>

GLSoundSource::GLSoundSource(FM3DSample* sample, GLObject* object)
    : sound(new FM3DSound(-1, sample)), object(object), placedAs(object->placements) {}

GLSoundSource::~GLSoundSource() {
    delete sound;
}

float GLSoundSource::GetSortKey() {
    return object->distance * static_cast<FM3DSample*>(sound->sample)->priorityScale;
}

void GLSoundSource::UpdatePosition() {
    // The frame position as stored: relative to the object's parent. The sound system
    // is left-handed, so z is negated.
    const M3Vector p(object->m[12], object->m[13], -object->m[14]);
    // Measuring from the origin on the first update, or over a frame of no duration
    // (infinite rate), would give the Doppler effect an infinite or NaN speed.
    // Nor is a jump to a new place a speed (the Doppler shift would be enormous).
    M3Vector velocity;
    if (placed && object->placements == placedAs && std::isfinite(frameRate))
        velocity = (p - lastPosition) * frameRate;
    lastPosition = p;
    placed = true;
    placedAs = object->placements;
    GetSoundDevice().SetChannel3DAttributes(sound->channel, p, velocity);
}
