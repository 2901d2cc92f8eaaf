// bench_native: the demo frame through our whole stack and drawn with Vulkan alone, from the same frozen
// camera and time, side by side: median frame time, their ratio, the recording thread's CPU per frame, and
// how far the two pictures are apart.

#include "FrameProbe.h"
#include "ImageAgreement.h"
#include "NativeFrame.h"
#include "StackFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Channels up to 8 apart still count as equal; 9 makes the pixel count as different.
constexpr int32_t kTolerance = 8;

// The defaults hold for options not given on the command line. An empty images path means that no
// pictures are written.
struct Settings
{
    int32_t frames = 300;
    int32_t warmUp = 30;
    fs::path runFolder = SKYVALE_RUN_FOLDER;
    bool window = false;
    bool validation = false;
    uint32_t inFlight = 2;
    fs::path images;
};

// Both lists hold one entry per frame, in milliseconds. loopMs spans the whole loop, including the
// small cost of measuring, and gives the frame rate.
struct Timing
{
    std::vector<double> wallMs;
    std::vector<double> threadCpuMs;
    double loopMs = 0.0;
};

// Takes a copy, so sorting leaves the caller's frame order alone. For an even count it returns the
// upper of the two middle values: index 150 of 300.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Uses the nearest rank and does not interpolate: for 10 values the rank is ceil(9.5) = 10, so the
// largest is returned. The clamp keeps the index inside the list.
double Percentile95(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// The first number in /proc/loadavg is the average over one minute. Returns -1 when the file
// cannot be opened or parsed.
double LoadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    double load = -1.0;
    if (file)
    {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    return load;
}

// Calls frame the given number of times on this thread. The CPU figure covers the calling thread
// alone, so work done by other threads shows up only in the wall time.
template <class Frame> Timing TimeFrames(int32_t frames, Frame&& frame)
{
    Timing timing;
    const int64_t loopStart = FrameProbe::WallNow();
    for (int32_t i = 0; i < frames; ++i)
    {
        // The wall clock is read first and last, so its span encloses the CPU span.
        const int64_t wall = FrameProbe::WallNow();
        const int64_t cpu = FrameProbe::ThreadCpuNow();
        frame();
        timing.threadCpuMs.push_back((FrameProbe::ThreadCpuNow() - cpu) / 1e6);
        timing.wallMs.push_back((FrameProbe::WallNow() - wall) / 1e6);
    }
    timing.loopMs = (FrameProbe::WallNow() - loopStart) / 1e6;
    return timing;
}

// The rate comes from the whole loop, not from the median: 300 frames in 1500 ms print as 200 fps.
void PrintRow(const char* name, const Timing& timing, double load)
{
    std::printf("| %-6s | %10.3f | %9.3f | %7.1f | %14.3f | %10.3f | %5.2f |\n", name, Median(timing.wallMs),
                Percentile95(timing.wallMs), timing.wallMs.size() / (timing.loopMs / 1e3),
                Median(timing.threadCpuMs), Percentile95(timing.threadCpuMs), load);
}

// Binary PPM has three bytes per pixel, so the alpha byte is skipped.
bool WritePpm(const fs::path& file, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    std::fprintf(out, "P6\n%u %u\n255\n", width, height);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::fwrite(&rgba[i], 1, 3, out);
    // Buffered bytes may reach the disk only now, so closing can be the first call to report a
    // full disk.
    return std::fclose(out) == 0;
}

// An option that needs a value but comes last matches no branch and ends in the usage text. atoi
// gives 0 for text that is no number, which the lower bounds turn into 1 frame, 0 warm-up frames
// or 1 in flight.
bool ParseArguments(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--frames" && hasValue)
            settings.frames = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--warm-up" && hasValue)
            settings.warmUp = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--run-folder" && hasValue)
            settings.runFolder = argv[++i];
        else if (argument == "--in-flight" && hasValue)
            settings.inFlight = static_cast<uint32_t>(std::max(1, std::atoi(argv[++i])));
        else if (argument == "--images" && hasValue)
            settings.images = argv[++i];
        else if (argument == "--window")
            settings.window = true;
        else if (argument == "--validation")
            settings.validation = true;
        else
        {
            std::fprintf(stderr,
                         "usage: bench_native [--frames N] [--warm-up N] [--run-folder DIR] [--images DIR] "
                         "[--in-flight N] [--window] [--validation]\n");
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!ParseArguments(argc, argv, settings))
        return 2;
    // Headless as bench_engine runs the program, unless a window (under Xvfb) is asked for.
    if (!settings.window)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The environment has to be set before the stack starts, as SDL reads its driver choice when
    // it is initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (settings.validation)
        setenv("SKYVALE_VK_VALIDATION", "1", 1);
    // Made absolute before the change of folder; a relative path handed to NativeFrame later would
    // be resolved against the wrong folder.
    settings.runFolder = fs::absolute(settings.runFolder);
    // The scene's files are looked up by relative names, both when it is loaded and when
    // DescribeFrame traces meshes back to their models.
    if (chdir(settings.runFolder.c_str()) != 0)
    {
        std::fprintf(stderr, "bench_native: cannot enter %s: %s\n", settings.runFolder.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // The process id keeps runs that happen at the same time from sharing a folder.
    const fs::path scratch = fs::temp_directory_path() / ("bench_native_" + std::to_string(getpid()));
    fs::create_directories(scratch);

    try
    {
        const double loadBefore = LoadAverage();
        StackFrame stack;
        std::string error;
        if (!stack.Start(StackFrame::Settings{}, error))
        {
            std::fprintf(stderr, "bench_native: %s\n", error.c_str());
            return 1;
        }
        // Warm-up frames are drawn outside the timing, so first-use costs do not weigh on the
        // measured ones.
        for (int32_t i = 0; i < settings.warmUp; ++i)
            stack.Render();
        const Timing stackTiming = TimeFrames(settings.frames, [&stack] { stack.Render(); });
        // The load is sampled right after each timed run, so a row shows how busy the machine was
        // during its own measurement.
        const double loadStack = LoadAverage();
        // The picture and the description are taken after the last timed frame and before Stop,
        // while the scene still exists; both then refer to the same frame.
        const std::vector<uint8_t> stackImage = stack.Capture(scratch);
        const FrameDescription frame = stack.Describe();
        stack.Stop();

        // Created only after the stack has stopped, so the two renderers are not measured against
        // each other's load. From here on, frame is the only link to the scene.
        NativeFrame native(frame,
                           NativeFrame::Settings{settings.runFolder, settings.validation, settings.inFlight});
        for (int32_t i = 0; i < settings.warmUp; ++i)
            native.Draw();
        native.Finish();
        const Timing nativeTiming = TimeFrames(settings.frames, [&native] { native.Draw(); });
        const double loadNative = LoadAverage();
        const std::vector<uint8_t> nativeImage = native.ReadBack();

        std::printf(
            "bench_native: the demo frame, %ux%u, %s, %s; %d frames after %d of warm-up; load average "
            "%.2f before\n",
            frame.width, frame.height, native.GetDeviceName().c_str(),
            settings.window ? "our stack with a window" : "headless", settings.frames, settings.warmUp,
            loadBefore);
        std::printf("draws: shadow %zu + %zu instanced, lit %zu + %zu instanced; %zu meshes, %zu textures\n",
                    frame.shadowDraws.size(), frame.shadowInstancedDraws.size(), frame.litDraws.size(),
                    frame.litInstancedDraws.size(), frame.meshes.size(), frame.textures.size());
        std::printf("| side   | median ms  | p95 ms    | fps     | thread CPU ms  | CPU p95 ms | load  |\n");
        std::printf("|--------|------------|-----------|---------|----------------|------------|-------|\n");
        PrintRow("ours", stackTiming, loadStack);
        PrintRow("native", nativeTiming, loadNative);
        // Above 1 means that our stack is slower: 6 ms against 4 ms prints 1.50. The floor on the
        // native CPU time avoids dividing by zero if the clock shows no progress.
        std::printf("ratio ours/native: frame time %.2f, thread CPU %.2f\n",
                    Median(stackTiming.wallMs) / Median(nativeTiming.wallMs),
                    Median(stackTiming.threadCpuMs) / std::max(Median(nativeTiming.threadCpuMs), 1e-9));
        // An empty picture must not reach CompareImages, which throws on a size mismatch and would
        // end the run as failed.
        if (stackImage.empty())
        {
            std::printf("pictures: ours could not be read back\n");
        }
        else
        {
            const ImageDifference difference =
                CompareImages(stackImage, nativeImage, frame.width, frame.height, kTolerance);
            std::printf(
                "pictures: %llu of %llu pixels differ by more than %d in a channel; largest %d, mean %.3f\n",
                static_cast<unsigned long long>(difference.pixelsOver),
                static_cast<unsigned long long>(difference.pixels), kTolerance, difference.largestChannel,
                difference.meanChannel);
        }
        if (settings.validation)
            std::printf("native validation messages: %llu\n",
                        static_cast<unsigned long long>(native.GetValidationMessages()));
        if (!settings.images.empty())
        {
            fs::create_directories(settings.images);
            WritePpm(settings.images / "ours.ppm", stackImage, frame.width, frame.height);
            WritePpm(settings.images / "native.ppm", nativeImage, frame.width, frame.height);
        }
    }
    catch (const std::exception& exception)
    {
        // Failures from either renderer, the file readers or the comparison end here with exit
        // code 1; wrong arguments return 2 earlier.
        std::fprintf(stderr, "bench_native: %s\n", exception.what());
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);
    return 0;
}
