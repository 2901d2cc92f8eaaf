#pragma once

#include "platform/win32/WinTypes.h"

// The high-resolution performance counter: a monotonic tick count and its ticks per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
