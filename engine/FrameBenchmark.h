#pragma once

#include "engine/CommandLine.h"
#include "events/GameTimerDelta.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The frame times of a run for a benchmark: frames that start within the warm-up (start-up, the world's
// loading, the first pipelines) are left out; the frames after it are kept until they add up to the measured
// time, after which the run may end.
class FrameBenchmark
{
public:
    static constexpr int64_t kWarmUpNanoseconds = 1'000'000'000;

    struct Summary
    {
        size_t frames = 0;
        double seconds = 0.0; // the measured frames' times added up
        // Frame times in milliseconds; the median and 95th percentile by nearest rank.
        double minimum = 0.0;
        double median = 0.0;
        double percentile95 = 0.0;
        double maximum = 0.0;
        double framesPerSecond = 0.0;
    };

    explicit FrameBenchmark(BenchmarkRequest request);

    // One frame by the application timer: delta is its time, total when it ended. True once the measured time
    // is over.
    bool AddFrame(const GameTimerDelta& frame);
    bool IsDone() const { return measured >= request.nanoseconds; }
    // The measured frames' times, in nanoseconds.
    const std::vector<int64_t>& GetFrameTimes() const { return frameTimes; }

    Summary Summarise() const;
    // The lines printed at the end of the run.
    std::string Report() const;
    // Writes every measured frame's time in milliseconds to the request's CSV file, after a header line
    // "frame,milliseconds"; false with the reason when the file cannot be written. Nothing without a file.
    bool WriteCsv(std::string& error) const;

private:
    BenchmarkRequest request;
    std::vector<int64_t> frameTimes;
    int64_t measured = 0;
};
