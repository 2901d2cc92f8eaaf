/*
 * Checks the frame timer against a hand-set clock, so each delta and total can be predicted
 * exactly. On each Tick the timer stores the time since the previous one and adds it to a total
 * that Reset sets back to zero. With a fixed rate set, it ignores the clock and counts in equal
 * fractions of a second.
 */
#include "app/FrameTimer.h"

#include <gtest/gtest.h>

namespace
{
// Shared by all tests here, so each one sets it before creating its timer.
int64_t g_now = 0;
int64_t FakeClock()
{
    return g_now;
}
} // namespace

TEST(FrameTimer, FirstTickReportsTimeSinceStartAndTotalsSumDeltas)
{
    g_now = 1'000;
    FrameTimer timer(&FakeClock);
    g_now = 5'000;
    // Without the reset the first delta would be 16,004,000 instead of 16,000,000.
    timer.Start(); // not stopped: a reset at 5,000

    int64_t sum = 0;
    for (int64_t step : {16'000'000, 17'000'000, 1, 33'333'333})
    {
        g_now += step;
        timer.Tick();
        EXPECT_EQ(timer.delta, step);
        sum += timer.delta;
        EXPECT_EQ(timer.total, sum);
        EXPECT_EQ(timer.GetCurrent(), g_now);
    }
}

TEST(FrameTimer, ResetRestartsTotal)
{
    g_now = 0;
    FrameTimer timer(&FakeClock);
    g_now = 10;
    timer.Tick();
    EXPECT_EQ(timer.total, 10);
    g_now = 50;
    timer.Reset();
    EXPECT_EQ(timer.delta, 0);
    EXPECT_EQ(timer.total, 0);
    EXPECT_EQ(timer.GetBase(), 50);
    g_now = 70;
    timer.Tick();
    EXPECT_EQ(timer.delta, 20);
    EXPECT_EQ(timer.total, 20);
}

TEST(FrameTimer, ClockGoingBackwardsGivesZeroDelta)
{
    g_now = 1'000;
    FrameTimer timer(&FakeClock);
    g_now = 400;
    timer.Tick();
    // Going from 1,000 to 400 gives 0, not -600. The timer still takes 400 as its new starting
    // point, so the next tick at 500 measures 100.
    EXPECT_EQ(timer.delta, 0);
    g_now = 500;
    timer.Tick();
    EXPECT_EQ(timer.delta, 100);
}

TEST(FrameTimer, TimerHandsOutItsDeltaAsGameTimerDelta)
{
    g_now = 0;
    FrameTimer timer(&FakeClock);
    g_now = 42;
    timer.Tick();
    const GameTimerDelta& frame = timer;
    EXPECT_EQ(frame.delta, 42);
    EXPECT_EQ(frame.total, 42);
}

TEST(FrameTimer, AFixedRateTicksExactFractionsOfASecondWhateverTheClockSays)
{
    g_now = 0;
    FrameTimer timer(&FakeClock);
    timer.SetFixedRate(30);
    // Tick k has the total k/30 s rounded down to the nanosecond; the deltas add up to it without drift.
    const struct
    {
        int64_t clockStep;
        int64_t delta;
        int64_t total;
    } ticks[] = {
        {5'000'000'000, 33'333'333, 33'333'333}, // a slow frame
        {1, 33'333'333, 66'666'666},             // a fast one
        {0, 33'333'334, 100'000'000},
    };
    for (const auto& tick : ticks)
    {
        g_now += tick.clockStep;
        timer.Tick();
        EXPECT_EQ(timer.delta, tick.delta);
        EXPECT_EQ(timer.total, tick.total);
    }
    for (int i = 3; i < 30; ++i)
        timer.Tick();
    EXPECT_EQ(timer.total, 1'000'000'000) << "30 ticks are one second exactly";

    timer.Reset();
    timer.Tick();
    EXPECT_EQ(timer.total, 33'333'333) << "a reset starts the count again";
    timer.SetFixedRate(0);
    g_now += 7;
    timer.Tick();
    EXPECT_EQ(timer.delta, 7) << "back to the clock";
}
