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
};
