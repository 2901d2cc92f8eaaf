#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

// How far a long job is and how long it still takes, on one line of the terminal: redrawn in place when the
// stream is a terminal, else written anew at every tenth of the way, so that a log stays short.
class ProgressBar
{
public:
    static constexpr int kBarWidth = 30;

    // total steps of what unit ("frames"); the time left counts from now.
    ProgressBar(size_t total, std::string unit, std::FILE* stream = stderr);
    // done steps are finished.
    void Update(size_t done);
    // Ends the line the bar is drawn on.
    void Finish();

    // "[###############---------------]  50%  15/30 frames, 0:07 left": the bar, the share done, the steps
    // and the time left at the pace so far ("--:--" before the first step).
    static std::string Format(size_t done, size_t total, const std::string& unit, double elapsedSeconds,
                              int barWidth = kBarWidth);
    // 0:07, 12:34, 1:02:03.
    static std::string FormatDuration(double seconds);

private:
    size_t total;
    std::string unit;
    std::FILE* stream;
    bool terminal;
    std::chrono::steady_clock::time_point start;
    std::string shown;
    size_t tenthsWritten = 0;
    bool open = false;
};
