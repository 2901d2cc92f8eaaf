/*
 * Turns a run into a video of a frame count fixed at the start. Start refuses a folder, opens the
 * encoder and works out that count; AddFrame then passes frames on until the count is reached or
 * encoding fails, and Finish either completes the file or drops it. Messages for the user go to
 * stderr, and just the final summary goes to stdout.
 */
#include "engine/VideoRecording.h"

#include "engine/FrameCapture.h"
#include "engine/VideoEncoder.h"

#include <algorithm>
#include <cstdio>

std::unique_ptr<VideoRecording> VideoRecording::Start(const VideoRequest& request, uint32_t width,
                                                      uint32_t height, const std::filesystem::path& music,
                                                      int64_t runNanoseconds)
{
    // With an error code the check does not throw; a path that cannot be examined counts as no
    // folder and goes on to the encoder, whose own reason is then reported.
    std::error_code error;
    if (std::filesystem::is_directory(request.file, error))
    {
        std::fprintf(stderr, "skyvale: --render-video: %s is a folder, not a file\n", request.file.c_str());
        return nullptr;
    }
    std::string reason;
    std::string warning;
    std::unique_ptr<VideoEncoder> encoder =
        VideoEncoder::Open({request.file, width, height, request.framesPerSecond, music}, reason, warning);
    if (!encoder)
    {
        std::fprintf(stderr, "skyvale: --render-video: %s %s\n", request.file.c_str(), reason.c_str());
        return nullptr;
    }
    if (!warning.empty())
        std::fprintf(stderr, "skyvale: %s\n", warning.c_str());
    const int64_t frames = FrameCount(runNanoseconds, request.framesPerSecond);
    return std::unique_ptr<VideoRecording>(new VideoRecording(std::move(encoder), request, frames));
}

int64_t VideoRecording::FrameCount(int64_t nanoseconds, int framesPerSecond)
{
    // Whole frames, rounded down: 2.5 s at 30 fps gives 75, while 10 ms gives 0, which is raised
    // to 1.
    return std::max<int64_t>(1, nanoseconds * framesPerSecond / 1'000'000'000);
}

VideoRecording::VideoRecording(std::unique_ptr<VideoEncoder> videoEncoder, const VideoRequest& videoRequest,
                               int64_t frames)
    : encoder(std::move(videoEncoder)), request(videoRequest), frameCount(frames),
      progress(static_cast<size_t>(frames), "frames")
{
    std::fprintf(stderr, "Rendering %lld frames at %d fps into %s\n", static_cast<long long>(frameCount),
                 request.framesPerSecond, request.file.c_str());
    progress.Update(0);
}

VideoRecording::~VideoRecording()
{
    // May follow an earlier progress.Finish from AddFrame or Finish, so that call must stand being
    // repeated.
    progress.Finish();
}

bool VideoRecording::AddFrame(const CapturedFrame& frame)
{
    if (IsComplete())
        return true;
    std::string error;
    if (!encoder->AddFrame(frame.rgba.data(), frame.width, frame.height, error))
    {
        progress.Finish();
        std::fprintf(stderr, "skyvale: --render-video: %s: %s\n", request.file.c_str(), error.c_str());
        failed = true;
        // True also on failure, since no further frame is wanted; Finish tells the two cases apart
        // by the failed flag.
        return true;
    }
    ++taken;
    progress.Update(static_cast<size_t>(taken));
    return IsComplete();
}

bool VideoRecording::Finish()
{
    progress.Finish();
    if (failed || taken < frameCount)
    {
        // An encoding failure was already reported by AddFrame, so just the early end gets a
        // message here.
        if (!failed)
            std::fprintf(
                stderr,
                "skyvale: --render-video: the run ended after %lld of %lld frames; %s is left as it was\n",
                static_cast<long long>(taken), static_cast<long long>(frameCount), request.file.c_str());
        // Destroying the unfinished encoder removes its partial file.
        encoder.reset();
        return false;
    }
    std::string error;
    if (!encoder->Finish(error))
    {
        std::fprintf(stderr, "skyvale: --render-video: %s %s\n", request.file.c_str(), error.c_str());
        encoder.reset();
        return false;
    }
    std::printf("Video: %s (%lld frames at %d fps, %.2f s, %s%s)\n", request.file.c_str(),
                static_cast<long long>(taken), request.framesPerSecond,
                static_cast<double>(taken) / request.framesPerSecond, encoder->GetVideoCodecName().c_str(),
                encoder->HasAudio() ? " with the music" : ", no sound");
    std::fflush(stdout);
    return true;
}
