#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The frame times of the last few seconds of running time, for the statistics window's plot.
class FrameTimeHistory
{
public:
    explicit FrameTimeHistory(double windowSeconds = 5.0) : windowSeconds(windowSeconds) {}

    // One frame that ended at total nanoseconds of running time and took delta nanoseconds. A frame whose
    // total is not after the latest one (a repeated paint) is not a new frame and is ignored; frames that
    // ended more than the window before this one are dropped.
    void Add(int64_t total, int64_t delta);
    // Frame times in milliseconds, oldest first.
    std::vector<float> GetMilliseconds() const;
    // Frames per second over the window: the frames that ended in it over the time they span; 0 with fewer
    // than two frames.
    float GetFramesPerSecond() const;
    size_t GetCount() const { return frames.size(); }

private:
    struct Frame
    {
        int64_t total;
        int64_t delta;
    };
    double windowSeconds;
    std::deque<Frame> frames;
};
