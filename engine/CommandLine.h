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

// What the program's arguments ask for.
struct CommandLineOptions
{
    bool showHelp = false;
    std::optional<FrameCaptureRequest> capture;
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

// The program's arguments without its name:
//   --capture-frames <dir> <t1,t2,...>   write the frame presented at or after each time (seconds since
//                                        start, plain decimals) as <dir>/frame_<t>.png
//   --world <file>                       start from this world file instead of main_menu.xml
//   --watch                              load again what changes on disk while the program runs
//   --help                               the usage text
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments);
// The usage text, one option a line.
const char* CommandLineUsage();
