#include "events/DelayProcess.h"

#include <algorithm>
#include <utility>

DelayProcess::DelayProcess(int64_t duration, Callback callback)
    : duration(duration), progressRate(duration > 0 ? 1e9f / static_cast<float>(duration) : 0.0f),
      callback(std::move(callback))
{
}

void DelayProcess::OnUpdate(const GameTimerDelta& delta)
{
    timer.total += delta.delta;
    timer.delta = delta.delta;

    const bool timeUp = timer.total >= duration;
    float progress = 1.0f;
    if (duration > 0)
    {
        progress = std::clamp(static_cast<float>(timer.total) / 1e9f * progressRate, 0.0f, 1.0f);
    }
    if (callback && !callback(timer, progress))
    {
        Fail();
    }
    // Reaching the end of the wait is success even when the callback reported failure in the same tick.
    if (timeUp)
    {
        Succeed();
    }
}
