// frameclock_test.cpp — the frame clock: the first frame lasts 0, later frames measure
// from the previous reading, totals add up, and a pause between frames (an inactive
// window, a full-screen switch) lands whole in the next frame.
#include "platform/FrameClock.h"
#include "platform/Timer.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(FrameClock, FirstFrameIsZeroThenReadingsAreMeasured) {
    ResetFrameClock();
    secondsPerTick = 1.0f / 1000.0f; // a counter of 1000 ticks per second
    AdvanceFrameClock(123456);       // the counter's origin does not matter
    EXPECT_EQ(frameTime, 0.0f);
    EXPECT_TRUE(std::isinf(frameRate));
    EXPECT_EQ(totalTime, 0.0f);

    struct Step {
        int64_t reading;
        float frameTime;
        float totalTime;
    } steps[] = {
        {123456 + 20, 0.020f, 0.020f},
        {123456 + 40, 0.020f, 0.040f},
        {123456 + 5040, 5.0f, 5.040f}, // the window was inactive for five seconds
        {123456 + 5050, 0.010f, 5.050f},
    };
    for (const Step& s : steps) {
        AdvanceFrameClock(s.reading);
        EXPECT_NEAR(frameTime, s.frameTime, 1e-5f);
        EXPECT_NEAR(frameRate, 1.0f / s.frameTime, 1e-2f);
        EXPECT_NEAR(totalTime, s.totalTime, 1e-4f);
    }
    ResetFrameClock();
}

TEST(FrameClock, PerformanceCounterAdvances) {
    ASSERT_GT(PerformanceFrequency(), 0);
    const int64_t first = ReadPerformanceCounter();
    int64_t later = first;
    for (int i = 0; i < 1000000 && later == first; ++i)
        later = ReadPerformanceCounter();
    EXPECT_GT(later, first);
}
