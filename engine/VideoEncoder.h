#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
class MusicTrack;

// Writes a video file with FFmpeg's libraries: RGBA frames at a fixed rate, encoded as H.264 where the
// library has it (else MPEG-4 part 2, which every player reads), and a music file as the audio track (AAC),
// cut to the video's length. The container follows the file's extension (.mp4, .mkv, .mov). The file is
// written under a partial name and takes its own only when finished: a run that ends early leaves whatever
// was there before.
class VideoEncoder
{
public:
    struct Settings
    {
        std::filesystem::path file;
        // The frames' size; the video's sides are rounded down to even numbers, which 4:2:0 colour needs.
        uint32_t width = 0;
        uint32_t height = 0;
        int framesPerSecond = 30;
        // Empty: no audio track.
        std::filesystem::path music;
    };

    // The file opened and both encoders ready; empty, with the reason in error, when the file cannot be
    // written or no encoder fits. A music file that cannot be read leaves the video silent, with the reason
    // in warning.
    static std::unique_ptr<VideoEncoder> Open(const Settings& settings, std::string& error,
                                              std::string& warning);
    // Without Finish the partial file is removed.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One frame of tightly packed RGBA rows, top row first, of any size (scaled to the video's); the music
    // follows up to the frame's end. False, with the reason, when encoding or writing fails.
    bool AddFrame(const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error);
    // Drains the encoders, writes the file's index and gives the file its name.
    bool Finish(std::string& error);

    // "H.264", "MPEG-4", ...: the video encoder's codec.
    std::string GetVideoCodecName() const;
    bool HasAudio() const { return audio != nullptr; }
    int64_t GetFrameCount() const { return frames; }
    std::filesystem::path GetPartialFile() const;

private:
    VideoEncoder() = default;
    bool OpenVideo(std::string& error);
    // Silence (no track) with a warning when the music cannot be read or encoded.
    void OpenAudio(std::string& warning);
    bool OpenFile(std::string& error);
    // Sends frame (none: drain) to codec and writes every packet it gives for stream.
    bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error);
    // The music up to sampleTarget samples from the start; the last call may end on a short frame.
    bool EncodeMusicUntil(int64_t sampleTarget, bool last, std::string& error);

    Settings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* scaler = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* sound = nullptr;
    std::unique_ptr<MusicTrack> music;
    AVPacket* packet = nullptr;
    int64_t frames = 0;
    int64_t samples = 0;
    bool musicOver = false;
    bool fileOpened = false;
    bool finished = false;
};
