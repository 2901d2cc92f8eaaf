#pragma once

#include <cstdint>

// The time handed to every update and render call, in nanoseconds.
struct GameTimerDelta
{
    int64_t delta = 0; // since the previous tick
    int64_t total = 0; // accumulated running time
};
