/*
 * Turns the program's arguments into a set of options, or into one message saying why they were
 * refused. ParseCommandLine walks the arguments once, with an index that the helpers move over the
 * values they take. Options that stand alone go straight into the result, while those that refine
 * another wait in Refinements, so that the order on the command line does not matter. Combine then
 * joins them and refuses options that contradict each other. The first error ends the parsing, and
 * no partly filled options are returned with it.
 */
#include "engine/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace
{
// Beyond this a time cannot be reached by a run and would overflow the nanosecond count.
constexpr double kLatestCaptureSeconds = 1.0e6;

// Plain decimal seconds: digits with at most one point, no sign, no exponent, so that the text is a safe
// and readable part of a file name.
std::optional<CaptureTime> ParseCaptureTime(const std::string& text)
{
    // The character test comes first because from_chars would also take a leading minus, "inf" or
    // "nan". A lone "." and "1.2.3" pass it and are refused below: the first has no digits, the
    // second leaves ".3" unread.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    double seconds = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds > kLatestCaptureSeconds)
        return std::nullopt;
    // "2.5" becomes 2500000000. At the limit of 1.0e6 seconds the product is 1e15, well inside
    // int64_t.
    return CaptureTime{text, static_cast<int64_t>(std::llround(seconds * 1e9))};
}

// One bad item refuses the whole list. An empty list and "2,,3" both yield an empty item, which
// ParseCaptureTime refuses, so a returned list holds at least one time.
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
        // After a trailing comma, start equals the list's length; substr accepts that and gives
        // the empty item that refuses the list.
        start = comma + 1;
    }
    // The sort must come before unique, which drops only neighbours. Being stable, it keeps equal
    // times in the order given, so the first spelling survives: "2.0,1,2" becomes "1" and "2.0".
    std::stable_sort(times.begin(), times.end(),
                     [](const CaptureTime& a, const CaptureTime& b)
                     { return a.nanoseconds < b.nanoseconds; });
    times.erase(std::unique(times.begin(), times.end(),
                            [](const CaptureTime& a, const CaptureTime& b)
                            { return a.nanoseconds == b.nanoseconds; }),
                times.end());
    return times;
}

// The empty options are what marks a result as refused.
CommandLineResult Refuse(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// A positive number of seconds, written as capture times are.
std::optional<CaptureTime> ParseSeconds(const std::string& text)
{
    std::optional<CaptureTime> time = ParseCaptureTime(text);
    // The test is on the rounded nanoseconds, so it refuses "0" and also "0.0000000001", which
    // rounds to 0.
    if (time && time->nanoseconds <= 0)
        return std::nullopt;
    return time;
}

// The options that refine another one, kept until every argument is read.
struct Refinements
{
    // An empty field means that its option was not given. The Read functions use this to catch a
    // repeat, and Combine to find a refinement whose main option is absent.
    std::optional<std::filesystem::path> videoFile;
    std::optional<int> framesPerSecond;
    std::optional<CaptureTime> duration;
    std::optional<std::filesystem::path> csvFile;
};

// The value after arguments[i], moving i onto it; false when there is none.
bool TakeValue(const std::vector<std::string>& arguments, size_t& i, std::string& value)
{
    // i stays where it was on failure. The next argument is taken even if it looks like an option:
    // in "--fps --duration 5" the value is "--duration", which then fails as a number.
    if (i + 1 >= arguments.size())
        return false;
    value = arguments[++i];
    return true;
}

// A file to write: a name ending in a folder separator, "." or ".." names a folder, not a file.
std::string ReadOutputFile(const std::vector<std::string>& arguments, size_t& i,
                           std::optional<std::filesystem::path>& file)
{
    // Read before TakeValue moves i, since arguments[i] is the value from then on.
    const std::string option = arguments[i];
    if (file)
        return option + " is given more than once";
    std::string text;
    if (!TakeValue(arguments, i, text))
        return option + " needs a file name";
    if (text.empty())
        return option + ": the file name is empty";
    // Only the text is examined, not the disk: "out/" has an empty last part and "out/.." ends in
    // "..", so both are refused, while "out/a.mp4" passes.
    const std::filesystem::path name = std::filesystem::path(text).filename();
    if (name.empty() || name == "." || name == "..")
        return option + ": \"" + text + "\" names a folder, not a file";
    file = text;
    return {};
}

// Like the other Read functions and Combine, this returns the reason for a refusal, or an empty
// string on success.
std::string ReadFramesPerSecond(const std::vector<std::string>& arguments, size_t& i,
                                Refinements& refinements)
{
    if (refinements.framesPerSecond)
        return "--fps is given more than once";
    std::string text;
    if (!TakeValue(arguments, i, text))
        return "--fps needs a number of frames per second";
    int value = 0;
    // from_chars stops at the first character that does not fit, so the end is compared too:
    // "60fps" stops at "f" and is refused. A number too large for int comes back as an error, not
    // as a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '+' || text[0] == '-' || error != std::errc() ||
        end != text.data() + text.size() || value < 1 || value > VideoRequest::kMostFramesPerSecond)
        return "--fps: \"" + text + "\" is not a whole number from 1 to " +
               std::to_string(VideoRequest::kMostFramesPerSecond);
    refinements.framesPerSecond = value;
    return {};
}

std::string ReadDuration(const std::vector<std::string>& arguments, size_t& i, Refinements& refinements)
{
    if (refinements.duration)
        return "--duration is given more than once";
    std::string text;
    if (!TakeValue(arguments, i, text))
        return "--duration needs a number of seconds";
    refinements.duration = ParseSeconds(text);
    if (!refinements.duration)
        return "--duration: \"" + text +
               "\" is not a number of seconds above 0 (a plain decimal such as 5 or 2.5)";
    return {};
}

// --benchmark takes its seconds only when the next argument is no option of its own.
std::string ReadBenchmark(const std::vector<std::string>& arguments, size_t& i, CommandLineOptions& options)
{
    if (options.benchmark)
        return "--benchmark is given more than once";
    // Set before any seconds are read, so that a bare --benchmark keeps the default time.
    options.benchmark = BenchmarkRequest{};
    // A single dash is enough here: "--benchmark -5" leaves "-5" to the main loop, which refuses
    // it as an unknown option.
    if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("-"))
        return {};
    const std::string& text = arguments[++i];
    const std::optional<CaptureTime> seconds = ParseSeconds(text);
    if (!seconds)
        return "--benchmark: \"" + text +
               "\" is not a number of seconds above 0 (a plain decimal such as 10)";
    options.benchmark->nanoseconds = seconds->nanoseconds;
    return {};
}

// The refinements join the option they refine; each needs it, and a video needs an end.
std::string Combine(const Refinements& refinements, CommandLineOptions& options)
{
    // This can run only after the last argument, because "--fps 60 --render-video a.mp4" is as
    // valid as the reverse order. When --fps and --duration both lack their video, the message
    // names --fps.
    if (refinements.videoFile)
    {
        options.video = VideoRequest{};
        options.video->file = *refinements.videoFile;
        options.video->framesPerSecond =
            refinements.framesPerSecond.value_or(VideoRequest::kDefaultFramesPerSecond);
        // An empty duration stays empty and means the whole run.
        options.video->duration = refinements.duration;
    }
    else if (refinements.framesPerSecond || refinements.duration)
        return std::string(refinements.framesPerSecond ? "--fps" : "--duration") + " needs --render-video";
    if (refinements.csvFile)
    {
        if (!options.benchmark)
            return "--benchmark-csv needs --benchmark";
        // The benchmark's own seconds were stored by ReadBenchmark; only the file is added here.
        options.benchmark->csvFile = *refinements.csvFile;
    }
    if (options.running && options.world)
        return "--running and --world cannot be combined: each names the world to start from";
    if (options.video && options.benchmark)
        return "--render-video and --benchmark cannot be combined: a video's frames are not timed";
    if (options.video && options.noTimedClose && !options.video->duration)
        return "--render-video with --no-timed-close needs --duration: the run would never end";
    return {};
}

// The file after --world; an option in its place means the file was left out.
std::optional<std::string> WorldFileArgument(const std::vector<std::string>& arguments, size_t i,
                                             std::string& error)
{
    // Only a double dash counts as an option here, so a file name such as "-a.xml" is accepted. i
    // is passed by value, which leaves it to the caller to step over the file.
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

// Each branch leaves i on the last argument it used, and the loop's own step moves on from there.
// A branch refuses directly or fills error, which is tested once below the chain.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineOptions options;
    Refinements refinements;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        std::string error;
        if (argument == "--help" || argument == "-h")
        {
            // Reading goes on after --help, so a later mistake still refuses the whole line. This
            // is the one option that may be repeated.
            options.showHelp = true;
        }
        else if (argument == "--running")
        {
            if (options.running)
                return Refuse("--running is given more than once");
            options.running = true;
        }
        else if (argument == "--print-actors")
        {
            if (options.printActors)
                return Refuse("--print-actors is given more than once");
            options.printActors = true;
        }
        else if (argument == "--capture-frames")
        {
            if (options.capture)
                return Refuse("--capture-frames is given more than once");
            // Both values must exist before either is read: with --capture-frames at index 0, at
            // least three arguments are needed.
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
            // Skips the folder and the list, which would otherwise be read as unknown options.
            i += 2;
        }
        else if (argument == "--no-timed-close")
        {
            if (options.noTimedClose)
                return Refuse("--no-timed-close is given more than once");
            options.noTimedClose = true;
        }
        else if (argument == "--render-video")
            error = ReadOutputFile(arguments, i, refinements.videoFile);
        else if (argument == "--fps")
            error = ReadFramesPerSecond(arguments, i, refinements);
        else if (argument == "--duration")
            error = ReadDuration(arguments, i, refinements);
        else if (argument == "--benchmark")
            error = ReadBenchmark(arguments, i, options);
        else if (argument == "--benchmark-csv")
            error = ReadOutputFile(arguments, i, refinements.csvFile);
        else if (argument == "--world")
        {
            if (options.world)
                return Refuse("--world is given more than once");
            // An empty result comes with error set, so the test below the chain refuses it and i
            // need not move.
            options.world = WorldFileArgument(arguments, i, error);
            if (options.world)
                ++i;
        }
        else if (argument == "--watch")
        {
            if (options.watch)
                return Refuse("--watch is given more than once");
            options.watch = true;
        }
        else
        {
            return Refuse("unknown option \"" + argument + "\"");
        }
        if (!error.empty())
            return Refuse(error);
    }
    // Contradictions are looked for only once every argument has been accepted by itself.
    if (std::string error = Combine(refinements, options); !error.empty())
        return Refuse(error);
    return {options, {}};
}

// The limits, defaults and file names in this text are written by hand. A change to VideoRequest's
// or BenchmarkRequest's constants, the 34 s close or the world file names must be repeated here.
const char* CommandLineUsage()
{
    return "usage: skyvale [--running] [--capture-frames <folder> <t1,t2,...>] [--print-actors]\n"
           "               [--world <file>] [--watch]\n"
           "               [--no-timed-close] [--render-video <file.mp4> [--fps <n>] [--duration "
           "<seconds>]]\n"
           "               [--benchmark [<seconds>] [--benchmark-csv <file>]] [--help]\n"
           "  --running                              play the running world (running_world.xml): drones\n"
           "                                         chase the satellite, rocks fall onto the planet\n"
           "  --capture-frames <folder> <t1,t2,...>  write the frame presented at or after each time "
           "(seconds\n"
           "                                         since start, e.g. 2,10.5) as <folder>/frame_<t>.png\n"
           "  --print-actors                         when the run ends, print every actor's id, name and\n"
           "                                         position (with its particle's velocity and state)\n"
           "  --world <file>                         start from this world file (one that Save world wrote,\n"
           "                                         for example) instead of main_menu.xml\n"
           "  --watch                                load again the world, actor, texture and shader files\n"
           "                                         that change on disk while the program runs\n"
           "  --no-timed-close                       keep the world open past 34 s (escape or the close\n"
           "                                         button end it)\n"
           "  --render-video <file.mp4>              render the run into a video with the music, at a fixed\n"
           "                                         time step and without a window on the screen\n"
           "  --fps <n>                              the video's frames per second (1 to 240, default 30)\n"
           "  --duration <seconds>                   render only the first seconds of the run into the "
           "video\n"
           "  --benchmark [<seconds>]                measure the frames of that many seconds (default 10)\n"
           "                                         after a 1 s warm-up, without vertical sync, and print\n"
           "                                         their times\n"
           "  --benchmark-csv <file>                 also write every measured frame's time into a CSV file\n"
           "  --help                                 this text\n";
}
