/*
 * Serves the performance counter from steady_clock, so that a tick difference divided by the
 * frequency gives seconds.
 */
#include "platform/win32/PerformanceCounter.h"

#include <chrono>
#include <ratio>

namespace
{
using Clock = std::chrono::steady_clock;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    // The starting point is arbitrary; use differences between two counts.
    count->QuadPart = Clock::now().time_since_epoch().count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    // steady_clock ticks are Clock::period seconds long.
    frequency->QuadPart = Clock::period::den / Clock::period::num;
    return TRUE;
}
