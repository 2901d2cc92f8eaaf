#pragma once

#include "events/GameTimerDelta.h"

#include <cstdint>

// The application's frame timer, in nanoseconds. Its first two fields are a GameTimerDelta, so the
// timer itself is handed to every update as the frame's time.
class FrameTimer : public GameTimerDelta
{
public:
    using Clock = int64_t (*)();

    // Starts with every time field at the clock's present value, not stopped.
    explicit FrameTimer(Clock clock = nullptr);

    void Reset();
    void Start();
    void Tick();
    // From now on every tick is 1/framesPerSecond of a second after the previous one, whatever the clock
    // says: tick k after a reset has the total k × 10^9 ÷ framesPerSecond ns (rounded down), so the deltas
    // sum up without drift. 0 goes back to the clock.
    void SetFixedRate(int64_t framesPerSecond);

    int64_t GetCurrent() const { return current; }
    int64_t GetBase() const { return base; }
    int64_t GetPaused() const { return paused; }
    bool IsStopped() const { return stopped; }

private:
    int64_t Now() const;

    int64_t current = 0;
    int64_t base = 0;
    int64_t paused = 0;
    int64_t stop = 0;
    int64_t previous = 0;
    bool stopped = false;
    Clock clock;
    int64_t fixedRate = 0;
    int64_t fixedTicks = 0;
};
