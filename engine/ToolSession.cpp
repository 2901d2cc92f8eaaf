/*
 * Carries the video and benchmark options through a run, acting at fixed points of it. Paths are
 * settled at construction, output files are checked or opened in Prepare, and Attach connects the
 * running engine to the recording. From then on presented frames go to the recording through the
 * capture's sink and frame timings to the benchmark through OnFrame, and either can end the run.
 * Finish closes both and merges their failures into the exit code.
 */
#include "engine/ToolSession.h"

#include "app/Application.h"
#include "app/ApplicationOptions.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/SwapChain.h"
#include "engine/DemoChoices.h"
#include "engine/Engine.h"
#include "engine/FrameBenchmark.h"
#include "engine/FrameCapture.h"
#include "engine/VideoRecording.h"
#include "platform/win32/SdlVideo.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
std::filesystem::path Absolute(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // A path that cannot be resolved is kept as given, and opening it later will tell.
    return error ? path : absolute.lexically_normal();
}

// A file the run will write at its end: opened for appending now, so that a name that cannot be written is
// known before the run; a file that was not there is removed again. Empty when it can be written, else why
// not.
std::string WhyNotWritable(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return "is a folder, not a file";
    // Asked before fopen, because append mode creates a missing file; the answer decides whether
    // the file is removed again. Append mode also leaves the contents of an existing file alone.
    const bool existed = std::filesystem::exists(file, error);
    std::FILE* opened = std::fopen(file.c_str(), "a");
    if (!opened)
        return std::string("cannot be written: ") + std::strerror(errno);
    std::fclose(opened);
    if (!existed)
        std::filesystem::remove(file, error);
    return {};
}
} // namespace

ToolSession::ToolSession(CommandLineOptions commandLine) : options(std::move(commandLine))
{
    // Done in the constructor, while relative names still refer to the directory the program was
    // started in; Prepare runs in another one.
    if (options.video)
        options.video->file = Absolute(options.video->file);
    // An empty name means that no CSV file is wanted, and it has to stay empty for the tests in
    // Prepare and Finish.
    if (options.benchmark && !options.benchmark->csvFile.empty())
        options.benchmark->csvFile = Absolute(options.benchmark->csvFile);
}

// Defined here, where VideoRecording and FrameBenchmark are complete types, as the unique_ptr
// members need for deleting them.
ToolSession::~ToolSession() = default;

void ToolSession::PrepareProcess() const
{
    if (options.video)
        SdlVideo::UseHeadlessDriver();
}

bool ToolSession::Prepare(const ApplicationOptions& applicationOptions)
{
    // The benchmark's file is checked before the video is started, so a bad CSV name ends the run
    // with no recording begun.
    if (options.benchmark)
    {
        const std::filesystem::path& csv = options.benchmark->csvFile;
        const std::string reason = csv.empty() ? std::string() : WhyNotWritable(csv);
        if (!reason.empty())
        {
            std::fprintf(stderr, "skyvale: --benchmark-csv: %s %s\n", csv.c_str(), reason.c_str());
            return false;
        }
        benchmark = std::make_unique<FrameBenchmark>(*options.benchmark);
    }
    if (!options.video)
        return true;
    video = VideoRecording::Start(*options.video, static_cast<uint32_t>(applicationOptions.Width),
                                  static_cast<uint32_t>(applicationOptions.Height),
                                  NarrowFromWide(demo::kMusicFile), VideoNanoseconds());
    return video != nullptr;
}

int64_t ToolSession::VideoNanoseconds() const
{
    // If the close were at 60 seconds, a duration of 90 would be cut to 60, or stay 90 with
    // noTimedClose. Without a duration the video gets the 60 seconds in both cases. Reads
    // options.video, so it may be called only when a video is asked for.
    const auto timedClose = static_cast<int64_t>(static_cast<double>(demo::kTimedCloseSeconds) * 1e9);
    if (!options.video->duration)
        return timedClose;
    const int64_t duration = options.video->duration->nanoseconds;
    return options.noTimedClose ? duration : std::min(duration, timedClose);
}

void ToolSession::Configure(Engine& engine) const
{
    // A benchmark ends when its time is over, whatever the demo's close says.
    engine.SetTimedClose(!options.noTimedClose && !options.benchmark);
    // A video carries the music itself: none from the speakers while it renders.
    engine.SetMusicEnabled(!options.video);
}

void ToolSession::Attach(Engine& engine, Application& application)
{
    if (benchmark)
    {
        // With any other renderer the cast gives null and vertical sync stays as it is.
        if (const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(engine.GetRenderer()))
            renderer->GetSwapChain()->SetVSync(false);
    }
    if (!video)
        return;
    application.GetTimer().SetFixedRate(options.video->framesPerSecond);
    if (FrameCapture* capture = engine.GetFrameCapture())
    {
        // The sink holds this session and the engine by reference, so both must outlive its use.
        // It also reads video, which Finish resets: no frame may arrive after that.
        capture->SetFrameSink(
            [this, &engine](const CapturedFrame& frame)
            {
                if (video->AddFrame(frame))
                    engine.EndRun();
            });
    }
}

void ToolSession::OnFrame(Engine& engine, const GameTimerDelta& timer)
{
    if (benchmark && benchmark->AddFrame(timer))
        engine.EndRun();
}

int ToolSession::Finish(int exitCode)
{
    if (video)
    {
        // A run that failed keeps its code, and the file stays as it was.
        if (exitCode != 0)
            std::fprintf(stderr, "skyvale: --render-video: the run failed; %s is left as it was\n",
                         options.video->file.c_str());
        else if (!video->Finish())
            exitCode = 1;
        // Destroys the recording whether it was finished or given up.
        video.reset();
    }
    if (benchmark)
    {
        // The report is printed for a failed run too.
        std::fputs(benchmark->Report().c_str(), stdout);
        std::string error;
        if (!benchmark->WriteCsv(error))
        {
            std::fprintf(stderr, "skyvale: --benchmark-csv: %s cannot be written: %s\n",
                         options.benchmark->csvFile.c_str(), error.c_str());
            // A code that is already nonzero is kept, so the first failure decides what the
            // program returns.
            exitCode = exitCode == 0 ? 1 : exitCode;
        }
        else if (!options.benchmark->csvFile.empty())
            std::printf("Frame times: %s\n", options.benchmark->csvFile.c_str());
        std::fflush(stdout);
    }
    return exitCode;
}
