#include "engine/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
// Beyond this a time cannot be reached by a run and would overflow the nanosecond count.
constexpr double kLatestCaptureSeconds = 1.0e6;

// Plain decimal seconds: digits with at most one point, no sign, no exponent, so that the text is a safe
// and readable part of a file name.
std::optional<CaptureTime> ParseCaptureTime(const std::string& text)
{
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    double seconds = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds > kLatestCaptureSeconds)
        return std::nullopt;
    return CaptureTime{text, static_cast<int64_t>(std::llround(seconds * 1e9))};
}

std::optional<std::vector<CaptureTime>> ParseCaptureTimes(const std::string& list)
{
    std::vector<CaptureTime> times;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = list.find(',', start);
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<CaptureTime> time = ParseCaptureTime(item);
        if (!time)
            return std::nullopt;
        times.push_back(*time);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::stable_sort(times.begin(), times.end(),
                     [](const CaptureTime& a, const CaptureTime& b)
                     { return a.nanoseconds < b.nanoseconds; });
    times.erase(std::unique(times.begin(), times.end(),
                            [](const CaptureTime& a, const CaptureTime& b)
                            { return a.nanoseconds == b.nanoseconds; }),
                times.end());
    return times;
}

CommandLineResult Refuse(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// The file after --world; an option in its place means the file was left out.
std::optional<std::string> WorldFileArgument(const std::vector<std::string>& arguments, size_t i,
                                             std::string& error)
{
    if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
    {
        error = "--world needs a world file";
        return std::nullopt;
    }
    if (arguments[i + 1].empty())
    {
        error = "--world: the file name is empty";
        return std::nullopt;
    }
    return arguments[i + 1];
}
} // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineOptions options;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
        }
        else if (argument == "--capture-frames")
        {
            if (options.capture)
                return Refuse("--capture-frames is given more than once");
            if (i + 2 >= arguments.size())
                return Refuse("--capture-frames needs a folder and a comma-separated list of seconds");
            const std::string& directory = arguments[i + 1];
            const std::string& list = arguments[i + 2];
            if (directory.empty())
                return Refuse("--capture-frames: the folder is empty");
            const auto times = ParseCaptureTimes(list);
            if (!times)
                return Refuse("--capture-frames: \"" + list +
                              "\" is not a comma-separated list of seconds (plain decimals such as 2,10.5)");
            options.capture = FrameCaptureRequest{directory, *times};
            i += 2;
        }
        else if (argument == "--world")
        {
            if (options.world)
                return Refuse("--world is given more than once");
            std::string error;
            options.world = WorldFileArgument(arguments, i, error);
            if (!options.world)
                return Refuse(error);
            ++i;
        }
        else if (argument == "--watch")
        {
            options.watch = true;
        }
        else
        {
            return Refuse("unknown option \"" + argument + "\"");
        }
    }
    return {options, {}};
}

const char* CommandLineUsage()
{
    return "usage: skyvale [--capture-frames <folder> <t1,t2,...>] [--world <file>] [--watch] [--help]\n"
           "  --capture-frames <folder> <t1,t2,...>  write the frame presented at or after each time "
           "(seconds\n"
           "                                         since start, e.g. 2,10.5) as <folder>/frame_<t>.png\n"
           "  --world <file>                         start from this world file (one that Save world wrote, "
           "for\n"
           "                                         example) instead of main_menu.xml\n"
           "  --watch                                load again the world, actor, texture and shader files "
           "that\n"
           "                                         change on disk while the program runs\n"
           "  --help                                 this text\n";
}
