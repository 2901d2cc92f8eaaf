#include "app/FrameTimer.h"

#include "events/Clock.h"

FrameTimer::FrameTimer(Clock clock) : m_clock(clock ? clock : &NowNanoseconds)
{
    const int64_t now = Now();
    m_current = m_base = m_stop = m_previous = now;
}

int64_t FrameTimer::Now() const
{
    return m_clock();
}

void FrameTimer::Reset()
{
    const int64_t now = Now();
    m_base = m_previous = m_stop = now;
    delta = total = m_paused = 0;
    m_stopped = false;
}

void FrameTimer::Start()
{
    if (!m_stopped)
    {
        Reset();
        return;
    }
    const int64_t now = Now();
    m_paused += now - m_stop;
    m_previous = m_stop = now;
    m_stopped = false;
}

void FrameTimer::Tick()
{
    if (m_stopped)
    {
        delta = 0;
        return;
    }
    const int64_t now = Now();
    m_current = now;
    delta = now - m_previous;
    m_previous = now;
    total = now - m_base - m_paused;
    if (delta < 0)
        delta = 0;
}
