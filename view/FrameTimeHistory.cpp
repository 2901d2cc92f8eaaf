/*
 * Keeps a sliding window of frame end times and durations, from which the plot values and the
 * average rate are computed.
 */
#include "view/FrameTimeHistory.h"

namespace
{
constexpr double kNanosecondsPerSecond = 1e9;
}

void FrameTimeHistory::Add(int64_t total, int64_t delta)
{
    if (!frames.empty() && total <= frames.back().total)
        return;
    frames.push_back({total, delta});
    // Nanoseconds: with a 5 second window, a frame at 7e9 drops those before 2e9 and keeps one
    // exactly there.
    const double oldest = static_cast<double>(total) - windowSeconds * kNanosecondsPerSecond;
    while (!frames.empty() && static_cast<double>(frames.front().total) < oldest)
        frames.pop_front();
}

std::vector<float> FrameTimeHistory::GetMilliseconds() const
{
    std::vector<float> milliseconds;
    milliseconds.reserve(frames.size());
    for (const Frame& frame : frames)
        milliseconds.push_back(static_cast<float>(static_cast<double>(frame.delta) / 1e6));
    return milliseconds;
}

float FrameTimeHistory::GetFramesPerSecond() const
{
    if (frames.size() < 2)
        return 0.0f;
    // Never zero, as Add admits only rising totals. Sixty-one frames spanning one second enclose
    // 60 intervals, so 60 fps.
    const double span =
        static_cast<double>(frames.back().total - frames.front().total) / kNanosecondsPerSecond;
    return static_cast<float>(static_cast<double>(frames.size() - 1) / span);
}
