/*
 * Collects frame times once the warm-up is over and turns them into a summary, a printed report
 * and a CSV file. AddFrame is fed frame by frame and adds to a running sum; when that sum reaches
 * the requested time, later frames are ignored and the results stay as they are. Summarise works
 * on a sorted copy, so the CSV still lists the frames in the order they ran.
 */
#include "engine/FrameBenchmark.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace
{
// Nearest rank: the smallest time with at least `fraction` of the times at or below it (sorted ascending).
double Percentile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0.0;
    // With 10 times, 0.5 gives rank 5 (index 4), and 0.95 gives 9.5, rounded up to rank 10, the
    // largest. The lower bound of 1 keeps the index from wrapping below zero when the fraction is
    // 0.
    const auto rank =
        static_cast<size_t>(std::max(1.0, std::ceil(fraction * static_cast<double>(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}

std::string Number(double value, int decimals)
{
    char text[32];
    // snprintf cuts a longer number to the buffer's 31 characters instead of writing past it.
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}
} // namespace

FrameBenchmark::FrameBenchmark(BenchmarkRequest benchmarkRequest) : request(std::move(benchmarkRequest)) {}

bool FrameBenchmark::AddFrame(const GameTimerDelta& frame)
{
    if (IsDone())
        return true;
    // total - delta is when the frame began. One that ends at 1.01 s after 0.02 s began at 0.99 s
    // and is left out, although it ended after the warm-up.
    if (frame.total - frame.delta < kWarmUpNanoseconds)
        return false;
    frameTimes.push_back(frame.delta);
    // The last frame counts in full, so the sum can pass the requested time: 16 ms frames against
    // 1 s stop after 63 frames, at 1.008 s.
    measured += frame.delta;
    return IsDone();
}

FrameBenchmark::Summary FrameBenchmark::Summarise() const
{
    Summary summary;
    if (frameTimes.empty())
        return summary;
    std::vector<double> milliseconds;
    milliseconds.reserve(frameTimes.size());
    for (const int64_t time : frameTimes)
        milliseconds.push_back(static_cast<double>(time) / 1e6);
    std::sort(milliseconds.begin(), milliseconds.end());
    summary.frames = frameTimes.size();
    summary.seconds = static_cast<double>(measured) / 1e9;
    summary.minimum = milliseconds.front();
    summary.median = Percentile(milliseconds, 0.5);
    summary.percentile95 = Percentile(milliseconds, 0.95);
    summary.maximum = milliseconds.back();
    // Frames over total time, not the mean of each frame's own rate: frames of 10 ms and 30 ms
    // give 2 / 0.04 = 50. The test avoids dividing by zero when the times add up to nothing.
    summary.framesPerSecond =
        summary.seconds > 0.0 ? static_cast<double>(summary.frames) / summary.seconds : 0.0;
    return summary;
}

std::string FrameBenchmark::Report() const
{
    const Summary summary = Summarise();
    const std::string asked = Number(static_cast<double>(request.nanoseconds) / 1e9, 1);
    if (summary.frames == 0)
        return "Benchmark: no frame measured; the run ended within the " +
               Number(static_cast<double>(kWarmUpNanoseconds) / 1e9, 0) + " s warm-up\n";
    std::string report = "Benchmark: " + std::to_string(summary.frames) + " frames in " +
                         Number(summary.seconds, 2) + " s after a " +
                         Number(static_cast<double>(kWarmUpNanoseconds) / 1e9, 0) +
                         " s warm-up, without vertical sync";
    if (!IsDone())
        report += " (the run ended before the " + asked + " s asked for)";
    report += "\n  frame time (ms): minimum " + Number(summary.minimum, 2) + ", median " +
              Number(summary.median, 2) + ", 95th percentile " + Number(summary.percentile95, 2) +
              ", maximum " + Number(summary.maximum, 2) +
              "\n  frames per second: " + Number(summary.framesPerSecond, 1) + "\n";
    return report;
}

bool FrameBenchmark::WriteCsv(std::string& error) const
{
    if (request.csvFile.empty())
        return true;
    std::ofstream file(request.csvFile, std::ios::trunc);
    if (!file)
    {
        error = std::strerror(errno);
        return false;
    }
    file << "frame,milliseconds\n";
    for (size_t i = 0; i < frameTimes.size(); ++i)
        file << i + 1 << ',' << Number(static_cast<double>(frameTimes[i]) / 1e6, 3) << '\n';
    // Closed before the check, because buffered rows may reach the disk only now and a full disk
    // would otherwise go unnoticed.
    file.close();
    if (!file)
    {
        error = "the file could not be completed";
        return false;
    }
    return true;
}
