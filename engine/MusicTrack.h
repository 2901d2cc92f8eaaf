#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct AVAudioFifo;
struct AVChannelLayout;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// The music of a video: a sound file decoded with FFmpeg's libraries and handed out as samples in the
// format, rate and channels the audio encoder takes.
class MusicTrack
{
public:
    // The file's first audio stream; empty, with the reason in error, when the file cannot be read or holds
    // no sound.
    static std::unique_ptr<MusicTrack> Open(const std::filesystem::path& file, std::string& error);
    ~MusicTrack();
    MusicTrack(const MusicTrack&) = delete;
    MusicTrack& operator=(const MusicTrack&) = delete;

    int GetSampleRate() const;
    int GetChannels() const;
    // The form samples come out in: an AVSampleFormat, a rate and a channel layout. False, with the reason,
    // when no converter can be made for it.
    bool SetOutput(int sampleFormat, int sampleRate, const AVChannelLayout& layout, std::string& error);
    // Up to frame.nb_samples samples into frame (made for that many in the output form): fewer only once the
    // music is over. The number read; a damaged stretch of the file is skipped.
    int Read(AVFrame& frame);

private:
    MusicTrack();
    // Decodes more of the file into the queue of converted samples; false once nothing more comes.
    bool DecodeMore();
    // The decoded frame (or the converter's tail, for none) converted into the queue.
    void Convert(const AVFrame* decoded);

    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVAudioFifo* queue = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    int streamIndex = -1;
    int outputFormat = -1;
    int outputRate = 0;
    int outputChannels = 0;
    bool inputEnded = false;
    bool drained = false;
};
