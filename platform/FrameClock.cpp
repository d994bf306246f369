// FrameClock.cpp — the frame clock's state and its once-per-frame step.
#include "platform/FrameClock.h"

float frameTime = 0.0f;
float frameRate = 0.0f;
float totalTime = 0.0f;
float secondsPerTick = 0.0f;

namespace {
int64_t previousReading = 0;
bool hadFrame = false;
} // namespace

void AdvanceFrameClock(int64_t counterReading) {
    if (!hadFrame) {
        previousReading = counterReading;
        hadFrame = true;
    }
    frameTime = float(counterReading - previousReading) * secondsPerTick;
    frameRate = 1.0f / frameTime;
    totalTime += frameTime;
    previousReading = counterReading;
}

void RestartFrameClock(int64_t counterReading) {
    if (hadFrame) previousReading = counterReading;
}

int64_t FrameClockReading() {
    return previousReading;
}

void ResetFrameClock() {
    frameTime = frameRate = totalTime = 0.0f;
    previousReading = 0;
    hadFrame = false;
}
