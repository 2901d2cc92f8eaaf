// The demo world as the program runs it, headless on the platform's Direct3D 12, frame by frame; and its
// start-up with and without the model caches. Prints one table. Measurements only: nothing here passes or
// fails on a time.
//
//   build/bench/bench_engine [--frames N] [--starts K] [--run-folder DIR] [--keep] [--debug-ui on|off]
//                            [--sample-every M] [--scaling K1,K2,...] [--window] [--size WxH]
//
// --sample-every takes the steady-state readings every M frames and prints them as a curve: over a long run
// (bench/long_run.sh) a per-frame allocation that is never given back shows as a rising column.
// --size sets the window's client size (default 800x600); a long run for leaks may draw small frames.
// --window draws into a real window (run it under xvfb-run without a display): each present then copies
// into the window's Vulkan swapchain, which the headless path skips.
// --scaling runs the frame loop again in worlds whose instanced actors (trees, rocks) are multiplied by each
// factor, one warm start each, and prints frame time and main-thread CPU against the number of instances.
// --debug-ui sets DebugUI in the copied settings file: the debug GUI's cost per frame is the difference
// between a run with it on and one with it off. Without the option the settings file decides. Each run is a
// process of its own (this program again, in a copy of the run folder), so a start-up finds nothing of the
// one before in memory. K rounds of two start-ups: with every model cache (".assbin") and texture cache
// (".mips.dds") removed and the run folder's files dropped from the page cache (cold: first reads from the
// disk), which writes the caches, then with them and the files cached (warm); the last warm one goes on to
// the frame loop. Start-up times are the median of the K of each kind, since a single start on a shared
// machine says little.
#include "FigureSheet.h"
#include "FrameRun.h"
#include "WorldScaling.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kUsage =
    "usage: bench_engine [--frames N] [--run-folder DIR] [--keep]\n"
    "  --frames N        frames measured after the start-up (default 300)\n"
    "  --run-folder DIR  the run folder to copy (default: the build's)\n"
    "  --keep            keep the copied run folder and say where it is\n"
    "  --debug-ui on|off the debug GUI on or off (default: the settings file)\n"
    "  --sample-every M  the steady-state readings every M frames, as a curve\n"
    "  --scaling K,...   the frame loop again with the instanced actors times K\n"
    "  --window          draw into a window (needs a display) instead of headless\n";

// Inside a run's process: the run itself, in the current folder.
constexpr const char* kRunHereOption = "--run-here";

struct Arguments
{
    int32_t frames = 300;
    int32_t starts = 3;
    int32_t sampleEvery = 0;
    std::vector<int32_t> scaling;
    bool window = false;
    int32_t width = 800;
    int32_t height = 600;
    fs::path runFolder = SKYVALE_RUN_FOLDER;
    bool keep = false;
    bool runHere = false;
    // "1" or "0" for DebugUI in the copied settings file; empty keeps the file's.
    std::string debugUI;
};

bool ParseArguments(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--frames" && hasValue)
        {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0 || frames > 1'000'000)
                return false;
            arguments.frames = static_cast<int32_t>(frames);
        }
        else if (option == "--starts" && hasValue)
        {
            char* end = nullptr;
            const long starts = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || starts < 1 || starts > 50)
                return false;
            arguments.starts = static_cast<int32_t>(starts);
        }
        else if (option == "--sample-every" && hasValue)
        {
            char* end = nullptr;
            const long every = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || every < 1 || every > 1'000'000)
                return false;
            arguments.sampleEvery = static_cast<int32_t>(every);
        }
        else if (option == "--scaling" && hasValue)
        {
            std::istringstream factors(argv[++i]);
            std::string factor;
            while (std::getline(factors, factor, ','))
            {
                char* end = nullptr;
                const long value = std::strtol(factor.c_str(), &end, 10);
                if (factor.empty() || *end != '\0' || value < 1 || value > 1000)
                    return false;
                arguments.scaling.push_back(static_cast<int32_t>(value));
            }
            if (arguments.scaling.empty())
                return false;
        }
        else if (option == "--run-folder" && hasValue)
            arguments.runFolder = argv[++i];
        else if (option == "--size" && hasValue)
        {
            int width = 0;
            int height = 0;
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &tail) != 2 || width < 1 || height < 1 ||
                width > 16384 || height > 16384)
                return false;
            arguments.width = width;
            arguments.height = height;
        }
        else if (option == "--window")
            arguments.window = true;
        else if (option == "--keep")
            arguments.keep = true;
        else if (option == "--debug-ui" && hasValue)
        {
            const std::string value = argv[++i];
            if (value != "on" && value != "off")
                return false;
            arguments.debugUI = value == "on" ? "1" : "0";
        }
        else if (option == kRunHereOption)
            arguments.runHere = true;
        else
            return false;
    }
    return true;
}

// Rewrites the DebugUI element of the settings file in folder; false when the file has none.
bool SetDebugUI(const fs::path& folder, const std::string& value)
{
    const fs::path file = folder / "application_options.xml";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const size_t open = settings.find("<DebugUI>");
    const size_t close = settings.find("</DebugUI>");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const size_t start = open + std::string("<DebugUI>").size();
    settings.replace(start, close - start, value);
    std::ofstream(file) << settings;
    return true;
}

std::vector<fs::path> ModelCaches(const fs::path& folder)
{
    std::vector<fs::path> caches;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        // The model caches and the decoded textures kept beside them.
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".assbin" || name.ends_with(".mips.dds"))
            caches.push_back(entry.path());
    }
    return caches;
}

// Drops the folder's files from the page cache, so that the next start reads them from the disk as a first
// start after boot does. Written back first: the cache keeps pages that are not yet on the disk. Best effort:
// a file that cannot be opened stays cached, and the count of files dropped says so.
size_t EvictFromPageCache(const fs::path& folder)
{
    size_t evicted = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error))
    {
        if (!entry.is_regular_file(error))
            continue;
        const int file = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        if (::fdatasync(file) == 0 && ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0)
            ++evicted;
        ::close(file);
    }
    return evicted;
}

// The client size as the runs' --size takes it.
std::string SizeText(const Arguments& arguments)
{
    return std::to_string(arguments.width) + "x" + std::to_string(arguments.height);
}

// This program again, in `folder`, as one run of `frames` frames; its output's figures. Empty figures when
// the run failed (its own messages are on stderr).
FigureSheet RunInFolder(const fs::path& folder, int32_t frames, int32_t sampleEvery, const std::string& size)
{
    int output[2];
    if (pipe(output) != 0)
    {
        std::fprintf(stderr, "bench_engine: pipe: %s\n", std::strerror(errno));
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        close(output[1]);
        const std::string framesText = std::to_string(frames);
        const std::string everyText = std::to_string(sampleEvery);
        if (chdir(folder.c_str()) == 0)
        {
            char* const args[] = {const_cast<char*>("bench_engine"),
                                  const_cast<char*>(kRunHereOption),
                                  const_cast<char*>("--frames"),
                                  const_cast<char*>(framesText.c_str()),
                                  const_cast<char*>("--size"),
                                  const_cast<char*>(size.c_str()),
                                  sampleEvery > 0 ? const_cast<char*>("--sample-every") : nullptr,
                                  const_cast<char*>(everyText.c_str()),
                                  nullptr};
            execv("/proc/self/exe", args);
        }
        std::fprintf(stderr, "bench_engine: cannot start a run in %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        _exit(127);
    }
    close(output[1]);
    if (child < 0)
    {
        close(output[0]);
        std::fprintf(stderr, "bench_engine: fork: %s\n", std::strerror(errno));
        return {};
    }
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(output[0], buffer, sizeof(buffer));
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "bench_engine: the run in %s failed (status %d)\n", folder.c_str(), status);
        return {};
    }
    return FigureSheet::Read(text);
}

// "ID3D12Resource: 2, ID3D12Fence: 1" as counts by class.
std::map<std::string, long> LiveByClass(const std::string& report)
{
    std::map<std::string, long> counts;
    std::istringstream entries(report);
    std::string entry;
    while (std::getline(entries, entry, ','))
    {
        const size_t colon = entry.rfind(':');
        if (colon == std::string::npos)
            continue;
        const size_t first = entry.find_first_not_of(' ');
        counts[entry.substr(first, colon - first)] = std::strtol(entry.c_str() + colon + 1, nullptr, 10);
    }
    return counts;
}

void PrintRow(const char* label, const std::vector<std::string>& cells)
{
    std::printf("  %-46s", label);
    for (const std::string& cell : cells)
        std::printf(" %11s", cell.c_str());
    std::printf("\n");
}

std::string Number(double value, int decimals)
{
    if (std::isnan(value))
        return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string Growth(double before, double after)
{
    if (std::isnan(before) || std::isnan(after))
        return "-";
    const double growth = after - before;
    return growth == 0.0 ? "0" : (growth > 0 ? "+" : "") + Number(growth, 0);
}

// The first figure of /proc/loadavg: other work on the machine shows in every time below.
std::string LoadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "-";
    double load = 0.0;
    const bool read = std::fscanf(file, "%lf", &load) == 1;
    std::fclose(file);
    return read ? Number(load, 2) : "-";
}

// The median of a figure over several runs; NaN when no run gave it.
double MedianOf(const std::vector<FigureSheet>& runs, const std::string& name)
{
    std::vector<double> values;
    for (const FigureSheet& run : runs)
    {
        const double value = run.Get(name);
        if (!std::isnan(value))
            values.push_back(value);
    }
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double MaxOf(const std::vector<FigureSheet>& runs, const std::string& name)
{
    double largest = std::nan("");
    for (const FigureSheet& run : runs)
    {
        const double value = run.Get(name);
        if (!std::isnan(value) && !(value <= largest))
            largest = value;
    }
    return largest;
}

// The steady-state readings taken every --sample-every frames, one row per reading.
void PrintCurve(const FigureSheet& run)
{
    const double every = run.Get("sample_every");
    if (!(every >= 1.0))
        return;
    const struct
    {
        const char* heading;
        const char* figure;
        int decimals;
    } columns[] = {{"loop s", ".loop_s", 1},
                   {"RSS KiB", ".resident_kib", 0},
                   {"live obj", ".live_objects", 0},
                   {"made obj", ".made_objects", 0},
                   {"upl pages", ".upload_pages", 0},
                   {"gpu heaps", ".dynamic_heaps", 0},
                   {"desc pages", ".descriptor_pages", 0},
                   {"desc used", ".descriptors_in_use", 0}};
    std::printf("%-12s", "curve: frame");
    for (const auto& column : columns)
        std::printf(" %10s", column.heading);
    std::printf("\n");
    const int64_t step = static_cast<int64_t>(every);
    for (int64_t frame = step; frame <= static_cast<int64_t>(run.Get("frames")); frame += step)
    {
        const std::string prefix = "at" + std::to_string(frame);
        std::printf("%12lld", static_cast<long long>(frame));
        for (const auto& column : columns)
            std::printf(" %10s", Number(run.Get(prefix + column.figure), column.decimals).c_str());
        std::printf("\n");
    }
}

void PrintTable(const std::vector<FigureSheet>& colds, const std::vector<FigureSheet>& warms,
                size_t coldCaches, size_t warmCaches, size_t evictedFiles, const std::string& loadBefore,
                const std::string& loadAfter, bool window)
{
    const FigureSheet& warm = warms.back();
    const FigureSheet& cold = colds.front();
    std::printf(
        "bench_engine: the demo world (main_menu.xml) as the program runs it, %s %sx%s, on %s;\n"
        "%s frames after the start-up (frame times from steady_clock, CPU from the thread clock);\n"
        "machine load (1-minute average) %s before, %s after, on %u cores; debug GUI (DebugUI) %s\n\n",
        window ? "in a window" : "headless", Number(warm.Get("width"), 0).c_str(),
        Number(warm.Get("height"), 0).c_str(), warm.GetText("adapter").c_str(),
        Number(warm.Get("frames"), 0).c_str(), loadBefore.c_str(), loadAfter.c_str(),
        std::thread::hardware_concurrency(), warm.Get("debug_ui") == 1.0 ? "on" : "off");

    std::printf("%-48s %11s %11s %11s\n", "frame loop", "", "median", "p95");
    PrintRow("frames per second (frames / loop wall time)", {Number(warm.Get("fps"), 2), "", ""});
    PrintRow("frame time, wall (ms)",
             {"", Number(warm.Get("frame_ms.median"), 2), Number(warm.Get("frame_ms.p95"), 2)});
    const struct
    {
        const char* label;
        const char* figure;
    } partRows[] = {
        {"engine work: event update + logic update", "update"},
        {"scene element OnRender (cull, lights, record)", "scene"},
        {"Present (frame-latency wait included)", "present"},
        {"rest: clear, ExecuteCommandList, list waits", "rest"},
    };
    const struct
    {
        const char* title;
        const char* prefix;
        const char* mainThread;
    } splits[] = {
        {"main-thread CPU per frame (ms)", "cpu_ms.", "main thread, whole frame"},
        {"main-thread wall time per frame (ms)", "wall_ms.", nullptr},
    };
    for (const auto& split : splits)
    {
        std::printf("%-48s %11s %11s %11s\n", split.title, "mean", "median", "p95");
        for (const auto& row : partRows)
        {
            const std::string name = split.prefix + std::string(row.figure);
            PrintRow(row.label, {Number(warm.Get(name + ".mean"), 3), Number(warm.Get(name + ".median"), 3),
                                 Number(warm.Get(name + ".p95"), 3)});
        }
        if (!split.mainThread)
            continue;
        for (const auto& [label, name] :
             {std::pair{split.mainThread, std::string("cpu_ms.main_thread")},
              std::pair{"whole process, every thread (driver too)", std::string("cpu_ms.process")}})
        {
            PrintRow(label, {Number(warm.Get(name + ".mean"), 3), Number(warm.Get(name + ".median"), 3),
                             Number(warm.Get(name + ".p95"), 3)});
        }
    }

    const std::string warmFrame = "frame " + Number(warm.Get("warm_up_frame"), 0);
    const std::string endFrame = "frame " + Number(warm.Get("frames"), 0);
    std::printf("%-48s %11s %11s %11s\n", "steady state", warmFrame.c_str(), endFrame.c_str(), "growth");
    const struct
    {
        const char* label;
        const char* figure;
    } steadyRows[] = {
        {"live layer objects (LiveObjects)", ".live_objects"},
        {"layer objects ever made (LiveObjects)", ".made_objects"},
        {"upload-buffer pages (frame lists)", ".upload_pages"},
        {"shader-visible descriptor heaps (frame lists)", ".dynamic_heaps"},
        {"descriptor pages (device allocators)", ".descriptor_pages"},
        {"descriptors in use (device allocators)", ".descriptors_in_use"},
        {"command lists created, direct queue", ".direct_lists"},
        {"command lists created, copy queue", ".copy_lists"},
        {"resident memory (KiB)", ".resident_kib"},
    };
    for (const auto& row : steadyRows)
    {
        const double before = warm.Get(std::string("warm") + row.figure);
        const double after = warm.Get(std::string("end") + row.figure);
        PrintRow(row.label, {Number(before, 0), Number(after, 0), Growth(before, after)});
    }
    const auto before = LiveByClass(warm.GetText("warm.live_by_class"));
    const auto after = LiveByClass(warm.GetText("end.live_by_class"));
    for (const auto& [name, count] : after)
    {
        const auto found = before.find(name);
        const long earlier = found == before.end() ? 0 : found->second;
        if (count != earlier)
            PrintRow(("  grew: " + name).c_str(),
                     {std::to_string(earlier), std::to_string(count),
                      Growth(static_cast<double>(earlier), static_cast<double>(count))});
    }

    const std::string idleTitle = "idle " + Number(warm.Get("idle.seconds"), 0) + " s after the last frame";
    std::printf("%-48s %11s %11s %11s\n", idleTitle.c_str(), "CPU ms", "threads", "");
    PrintRow("command-queue workers",
             {Number(warm.Get("idle.queue_workers_ms"), 0), Number(warm.Get("idle.queue_workers"), 0), ""});
    PrintRow("whole process, every thread (driver too)", {Number(warm.Get("idle.process_ms"), 0), "", ""});
    std::printf("    by thread (ms): %s\n", warm.GetText("idle.busy_threads").c_str());
    PrintCurve(warm);

    const std::string startTitle =
        "start-up, median of " + std::to_string(colds.size()) + " (ms from the application's start)";
    std::printf("%-48s %11s %11s %11s\n", startTitle.c_str(), "cold", "warm", "cold/warm");
    const struct
    {
        const char* label;
        const char* figure;
    } startRows[] = {
        {"engine started (window, renderer, logic)", "startup.engine_ms"},
        {"first presented frame", "startup.first_frame_ms"},
        {"  of which model import phase (mesh components)", "startup.import_ms"},
        {"first frame that draws the world", "startup.world_frame_ms"},
    };
    for (const auto& row : startRows)
    {
        const double coldValue = MedianOf(colds, row.figure);
        const double warmValue = MedianOf(warms, row.figure);
        PrintRow(row.label, {Number(coldValue, 1), Number(warmValue, 1), Number(coldValue / warmValue, 2)});
    }
    PrintRow(".assbin and .mips.dds caches present at the start",
             {std::to_string(coldCaches), std::to_string(warmCaches), ""});
    PrintRow("run folder files dropped from the page cache", {std::to_string(evictedFiles), "0", ""});
    PrintRow("models / mesh components",
             {Number(cold.Get("startup.models"), 0) + " / " + Number(cold.Get("startup.mesh_components"), 0),
              Number(warm.Get("startup.models"), 0) + " / " + Number(warm.Get("startup.mesh_components"), 0),
              ""});
    PrintRow("live layer objects after shutdown, most of any run",
             {Number(MaxOf(colds, "shutdown.live_objects"), 0),
              Number(MaxOf(warms, "shutdown.live_objects"), 0), ""});
}

// One warm start and frame loop per factor, each in a copy of `source` whose instanced actors are multiplied.
bool RunScaling(const Arguments& arguments, const fs::path& source)
{
    std::printf("\n%-28s %9s %11s %11s %11s %11s %11s\n", "scaling: instanced actors", "instances",
                "frame ms", "main CPU ms", "scene CPU", "engine CPU", "CPU vs 1st");
    double firstCpu = std::nan("");
    for (const int32_t factor : arguments.scaling)
    {
        const fs::path copy = source.string() + "_x" + std::to_string(factor);
        std::error_code error;
        fs::remove_all(copy, error);
        fs::copy(source, copy, fs::copy_options::recursive, error);
        std::string reason;
        const int32_t instances = error ? -1 : MultiplyInstancedActors(copy, factor, reason);
        if (instances < 0)
        {
            std::fprintf(stderr, "bench_engine: the world times %d cannot be made: %s\n", factor,
                         error ? error.message().c_str() : reason.c_str());
            fs::remove_all(copy, error);
            return false;
        }
        // The caches are the source folder's, written by its cold start, so this is a warm start.
        const FigureSheet run = RunInFolder(copy, arguments.frames, 0, SizeText(arguments));
        fs::remove_all(copy, error);
        if (!run.Has("cpu_ms.main_thread.mean"))
            return false;
        const double cpu = run.Get("cpu_ms.main_thread.mean");
        if (std::isnan(firstCpu))
            firstCpu = cpu;
        const std::string label = "  times " + std::to_string(factor);
        std::printf("%-28s %9d %11s %11s %11s %11s %11s\n", label.c_str(), instances,
                    Number(run.Get("frame_ms.median"), 2).c_str(), Number(cpu, 3).c_str(),
                    Number(run.Get("cpu_ms.scene.mean"), 3).c_str(),
                    Number(run.Get("cpu_ms.update.mean"), 3).c_str(), Number(cpu / firstCpu, 2).c_str());
    }
    std::printf("  (frame ms: median wall time; CPU: main-thread means per frame over %d frames)\n",
                arguments.frames);
    return true;
}

int RunHere(const Arguments& arguments)
{
    FrameRun::Settings settings;
    settings.frames = arguments.frames;
    settings.sampleEvery = arguments.sampleEvery;
    settings.width = arguments.width;
    settings.height = arguments.height;
    FrameRun run(settings);
    const bool finished = run.Run();
    run.GetFigures().Write(stdout);
    return finished ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Headless as the tests run the program: SDL's offscreen video (the swap chain's path without a surface)
    // and the silent audio device, which still plays the music. The runs inherit this environment.
    if (arguments.runHere)
        return RunHere(arguments);
    if (!arguments.window)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::error_code error;
    if (!fs::is_regular_file(arguments.runFolder / "main_menu.xml", error))
    {
        std::fprintf(stderr,
                     "bench_engine: %s is not a run folder (no main_menu.xml); build the program first\n",
                     arguments.runFolder.c_str());
        return 1;
    }
    const fs::path copy = fs::temp_directory_path() / ("skyvale_bench_" + std::to_string(getpid()));
    fs::remove_all(copy, error);
    fs::copy(arguments.runFolder, copy, fs::copy_options::recursive, error);
    if (error)
    {
        std::fprintf(stderr, "bench_engine: cannot copy %s to %s: %s\n", arguments.runFolder.c_str(),
                     copy.c_str(), error.message().c_str());
        return 1;
    }
    if (!arguments.debugUI.empty() && !SetDebugUI(copy, arguments.debugUI))
    {
        std::fprintf(stderr, "bench_engine: %s has no DebugUI setting to change\n",
                     (copy / "application_options.xml").c_str());
        return 1;
    }
    const std::string loadBefore = LoadAverage();
    std::vector<FigureSheet> colds;
    std::vector<FigureSheet> warms;
    size_t coldCaches = 0;
    size_t warmCaches = 0;
    size_t evictedFiles = 0;
    bool complete = true;
    for (int32_t round = 0; round < arguments.starts && complete; ++round)
    {
        for (const fs::path& cache : ModelCaches(copy))
            fs::remove(cache);
        coldCaches = ModelCaches(copy).size();
        evictedFiles = EvictFromPageCache(copy);
        colds.push_back(RunInFolder(copy, 0, 0, SizeText(arguments)));
        warmCaches = ModelCaches(copy).size();
        const bool last = round + 1 == arguments.starts;
        warms.push_back(RunInFolder(copy, last ? arguments.frames : 0, last ? arguments.sampleEvery : 0,
                                    SizeText(arguments)));
        complete = colds.back().Has("startup.world_frame_ms") && warms.back().Has("startup.world_frame_ms");
    }
    if (complete)
        PrintTable(colds, warms, coldCaches, warmCaches, evictedFiles, loadBefore, LoadAverage(),
                   arguments.window);
    if (complete && !arguments.scaling.empty())
        complete = RunScaling(arguments, copy);
    if (arguments.keep)
        std::printf("\nthe run folder copy is kept in %s\n", copy.c_str());
    else
        fs::remove_all(copy, error);
    return complete ? 0 : 1;
}
