#pragma once

#include "engine/CommandLine.h"
#include "engine/ProgressBar.h"

#include <cstdint>
#include <filesystem>
#include <memory>

class VideoEncoder;
struct CapturedFrame;

// A run rendered into a video: every presented frame goes to the encoder until the video has its frames,
// with a progress bar on the terminal; later frames are not taken.
class VideoRecording
{
public:
    // The video of the first runNanoseconds of the run, at the request's rate, with the music: the encoder
    // opened. Empty after a message on stderr when the file cannot be written.
    static std::unique_ptr<VideoRecording> Start(const VideoRequest& request, uint32_t width, uint32_t height,
                                                 const std::filesystem::path& music, int64_t runNanoseconds);
    // The frames of the first nanoseconds at framesPerSecond: frame k shows the run at k/framesPerSecond s,
    // so those up to the end; at least one.
    static int64_t FrameCount(int64_t nanoseconds, int framesPerSecond);

    ~VideoRecording();
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    // One presented frame; true once the video has all its frames.
    bool AddFrame(const CapturedFrame& frame);
    bool IsComplete() const { return taken >= frameCount || failed; }
    // A complete video gets its name and its path on stdout; an incomplete one (the run ended early) is
    // dropped and the file left as it was. False after a message on stderr in both cases of failure.
    bool Finish();

private:
    VideoRecording(std::unique_ptr<VideoEncoder> encoder, const VideoRequest& request, int64_t frameCount);

    std::unique_ptr<VideoEncoder> encoder;
    VideoRequest request;
    int64_t frameCount;
    int64_t taken = 0;
    bool failed = false;
    ProgressBar progress;
};
