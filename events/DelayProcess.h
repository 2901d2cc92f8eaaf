#pragma once

#include "events/Process.h"

#include <functional>

// Waits a given time, calling the callback every tick with the time so far and the progress in 0..1. It
// succeeds in the first tick at which the accumulated deltas reach the duration, even when the callback
// reported failure in that tick; before that, a false from the callback fails it.
class DelayProcess : public Process
{
public:
    using Callback = std::function<bool(const GameTimerDelta& timer, float progress)>;

    // duration in nanoseconds. A duration of 0 or less ends in the first tick with progress 1. Without a
    // callback the process only waits.
    DelayProcess(int64_t duration, Callback callback);

    int64_t GetDuration() const { return duration; }
    // Progress per second of elapsed time: 1e9 / duration.
    float GetProgressRate() const { return progressRate; }

protected:
    void OnUpdate(const GameTimerDelta& delta) override;

private:
    GameTimerDelta timer; // delta = the latest frame delta, total = time since the first tick
    int64_t duration;
    float progressRate;
    Callback callback;
};
