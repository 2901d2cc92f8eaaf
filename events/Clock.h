#pragma once

#include <cstdint>

// Converts a performance-counter reading to nanoseconds. The split into whole seconds and the
// remainder keeps the 64-bit product from overflowing for any realistic counter value.
constexpr int64_t CounterToNanoseconds(int64_t counter, int64_t frequency)
{
    return (counter / frequency) * 1'000'000'000 + ((counter % frequency) * 1'000'000'000) / frequency;
}

// Now, on the performance-counter clock, in nanoseconds. Stamps every event and drives the frame timer.
int64_t NowNanoseconds();
