#include "events/DelayProcess.h"

#include <algorithm>
#include <utility>

DelayProcess::DelayProcess(int64_t duration, Callback callback)
    : m_duration(duration), m_progressRate(duration > 0 ? 1e9f / static_cast<float>(duration) : 0.0f),
      m_callback(std::move(callback))
{
}

void DelayProcess::OnUpdate(const GameTimerDelta& delta)
{
    m_timer.total += delta.delta;
    m_timer.delta = delta.delta;

    const bool timeUp = m_timer.total >= m_duration;
    float progress = 1.0f;
    if (m_duration > 0)
    {
        progress = std::clamp(static_cast<float>(m_timer.total) / 1e9f * m_progressRate, 0.0f, 1.0f);
    }
    if (m_callback && !m_callback(m_timer, progress))
    {
        Fail();
    }
    // Reaching the end of the wait is success even when the callback reported failure in the same tick.
    if (timeUp)
    {
        Succeed();
    }
}
