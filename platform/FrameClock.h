// FrameClock.h — the process-wide frame clock: seconds since the previous frame, its
// reciprocal, and seconds since the first frame. Written once per frame by the main
// loop; read by scenes, drawables and the console. Needs nothing.
#pragma once

#include <cstdint>

extern float frameTime;      // seconds between the previous frame and this one; 0 on the first
extern float frameRate;      // 1 / frameTime (infinite on the first frame)
extern float totalTime;      // sum of every frameTime so far
extern float secondsPerTick; // 1 / performance-counter frequency

// Advances the clock to a new counter reading. The clock runs for the whole process:
// the first call starts it, every later one measures from the previous call.
void AdvanceFrameClock(int64_t counterReading);
// Time up to this reading is no frame's time (a scene was loading): the next frame is
// measured from here. Before the first frame there is nothing to restart.
void RestartFrameClock(int64_t counterReading);
// The reading the next frame is measured from.
int64_t FrameClockReading();
// Back to "no frame yet" with every value 0 (tests).
void ResetFrameClock();
