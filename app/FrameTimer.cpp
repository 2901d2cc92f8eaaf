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
    current = now;
    delta = now - previous;
    previous = now;
    total = now - base - paused;
    if (delta < 0)
        delta = 0;
}
