/*
 * Measures frame time from a nanosecond clock, or steps it at a fixed rate whatever the clock
 * says. Each tick updates the delta and total inherited from GameTimerDelta.
 */
#include "app/FrameTimer.h"

#include "events/Clock.h"

FrameTimer::FrameTimer(Clock clock) : clock(clock ? clock : &NowNanoseconds)
{
    const int64_t now = Now();
    current = base = stop = previous = now;
}

int64_t FrameTimer::Now() const
{
    return clock();
}

void FrameTimer::Reset()
{
    const int64_t now = Now();
    base = previous = stop = now;
    delta = total = paused = 0;
    stopped = false;
    fixedTicks = 0;
}

void FrameTimer::Start()
{
    if (!stopped)
    {
        Reset();
        return;
    }
    const int64_t now = Now();
    paused += now - stop;
    previous = stop = now;
    stopped = false;
}

void FrameTimer::Tick()
{
    if (stopped)
    {
        delta = 0;
        return;
    }
    const int64_t now = Now();
    if (fixedRate > 0)
    {
        current = previous = now;
        // At 60 frames per second the totals run 16,666,666, 33,333,333, 50,000,000, so the deltas
        // are 16,666,666, 16,666,667, 16,666,667.
        const int64_t newTotal = ++fixedTicks * 1'000'000'000 / fixedRate;
        delta = newTotal - total;
        total = newTotal;
        return;
    }
    current = now;
    delta = now - previous;
    previous = now;
    total = now - base - paused;
    if (delta < 0)
        delta = 0;
}

void FrameTimer::SetFixedRate(int64_t framesPerSecond)
{
    fixedRate = framesPerSecond > 0 ? framesPerSecond : 0;
    // Continues from the present total: 510 ms at 60 gives 30 ticks, so the next total is 31/60 s.
    fixedTicks = fixedRate > 0 ? total * fixedRate / 1'000'000'000 : 0;
}
