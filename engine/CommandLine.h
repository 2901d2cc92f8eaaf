#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One moment of the run to capture: the text as given (it names the file) and the time in nanoseconds of
// the application timer.
struct CaptureTime
{
    std::string text;
    int64_t nanoseconds = 0;
};

// Where to write captured frames and when, ascending, each time once.
struct FrameCaptureRequest
{
    std::filesystem::path directory;
    std::vector<CaptureTime> times;
};

// The run rendered into a video file at a fixed time step of 1/framesPerSecond, without a window on the
// screen: the whole run, or only its first seconds.
struct VideoRequest
{
    static constexpr int kDefaultFramesPerSecond = 30;
    static constexpr int kMostFramesPerSecond = 240;

    std::filesystem::path file;
    int framesPerSecond = kDefaultFramesPerSecond;
    std::optional<CaptureTime> duration;
};

// Frames measured for a time after a warm-up, without waiting for vertical sync; every frame's time also
// into a CSV file when one is named.
struct BenchmarkRequest
{
    static constexpr int64_t kDefaultNanoseconds = 10'000'000'000;

    int64_t nanoseconds = kDefaultNanoseconds;
    std::filesystem::path csvFile;
};

// What the program's arguments ask for.
struct CommandLineOptions
{
    bool showHelp = false;
    // Play the running world instead of the demo world.
    bool running = false;
    // Print where every actor is when the run ends.
    bool printActors = false;
    std::optional<FrameCaptureRequest> capture;
    bool noTimedClose = false;
    std::optional<VideoRequest> video;
    std::optional<BenchmarkRequest> benchmark;
    // The world file to start from instead of the demo's own, as given.
    std::optional<std::string> world;
    // Load again the world, actor, texture and shader files that change on disk while the program runs.
    bool watch = false;
};

// The parsed options, or the reason the arguments were refused (with options empty).
struct CommandLineResult
{
    std::optional<CommandLineOptions> options;
    std::string error;
};

// The program's arguments without its name; CommandLineUsage lists them.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments);
// The usage text, one option a line.
const char* CommandLineUsage();
