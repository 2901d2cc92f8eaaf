/*
 * Decodes a sound file on demand and passes its samples through a converter into a queue, from
 * which the caller takes frames of whatever size it needs. Open sets up input and decoder,
 * SetOutput then makes converter and queue, and after that Read calls DecodeMore until the queue
 * holds enough. DecodeMore feeds the decoder one packet at a time and hands what comes out to
 * Convert. The flags inputEnded and drained carry the end of the file through decoder and
 * converter, so the last samples buffered there still reach the queue.
 */
#include "engine/MusicTrack.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace
{
std::string Describe(int result)
{
    // av_strerror writes a generic text for a code it does not know, so the result can be shown
    // either way.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof(text));
    return text;
}
} // namespace

MusicTrack::MusicTrack() = default;

MusicTrack::~MusicTrack()
{
    // A track that Open gave up halfway is destroyed here too, with some of these pointers still
    // null.
    av_frame_free(&decoded);
    av_packet_free(&packet);
    if (queue)
        av_audio_fifo_free(queue);
    swr_free(&converter);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
}

std::unique_ptr<MusicTrack> MusicTrack::Open(const std::filesystem::path& file, std::string& error)
{
    // Plain new, since the constructor is private and out of reach of std::make_unique.
    std::unique_ptr<MusicTrack> track(new MusicTrack());
    int result = avformat_open_input(&track->input, file.c_str(), nullptr, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(track->input, nullptr);
    if (result < 0)
    {
        error = Describe(result);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    // The two -1 leave the choice of stream to FFmpeg, which also fills in the decoder for it.
    track->streamIndex = av_find_best_stream(track->input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (track->streamIndex < 0 || !codec)
    {
        error = "it holds no sound FFmpeg can decode";
        return nullptr;
    }
    track->decoder = avcodec_alloc_context3(codec);
    result = track->decoder ? avcodec_parameters_to_context(
                                  track->decoder, track->input->streams[track->streamIndex]->codecpar)
                            : AVERROR(ENOMEM);
    if (result >= 0)
        result = avcodec_open2(track->decoder, codec, nullptr);
    track->packet = av_packet_alloc();
    track->decoded = av_frame_alloc();
    // ENOMEM is set only when nothing failed before, so that the first error is the one reported.
    if (result >= 0 && (!track->packet || !track->decoded))
        result = AVERROR(ENOMEM);
    // A decoder that could not be allocated has left result negative, so the test stops before it
    // reads through the null pointer.
    if (result < 0 || track->decoder->sample_rate <= 0 || track->decoder->ch_layout.nb_channels <= 0)
    {
        error = result < 0 ? Describe(result) : "its sound has no rate or channels";
        return nullptr;
    }
    return track;
}

int MusicTrack::GetSampleRate() const
{
    // Open returns a track only with its decoder open and a positive rate, so no check is needed
    // here.
    return decoder->sample_rate;
}

int MusicTrack::GetChannels() const
{
    return decoder->ch_layout.nb_channels;
}

bool MusicTrack::SetOutput(int sampleFormat, int sampleRate, const AVChannelLayout& layout,
                           std::string& error)
{
    AVChannelLayout inputLayout{};
    // A stream that does not say where its channels go gets the usual places for their number.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
    // This FFmpeg takes the layouts as writable pointers.
    AVChannelLayout outputLayout{};
    av_channel_layout_copy(&outputLayout, &layout);
    // Freed first so that a second call builds a new converter instead of altering the old one.
    swr_free(&converter);
    int result =
        swr_alloc_set_opts2(&converter, &outputLayout, static_cast<AVSampleFormat>(sampleFormat), sampleRate,
                            &inputLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    if (result >= 0)
        result = swr_init(converter);
    if (queue)
        av_audio_fifo_free(queue);
    // A queue is bound to one sample format and channel count, hence a new one for each output.
    // The size of 1 is just a start: av_audio_fifo_write enlarges it as needed.
    queue = av_audio_fifo_alloc(static_cast<AVSampleFormat>(sampleFormat), layout.nb_channels, 1);
    if (result >= 0 && !queue)
        result = AVERROR(ENOMEM);
    if (result < 0)
    {
        error = Describe(result);
        return false;
    }
    outputFormat = sampleFormat;
    outputRate = sampleRate;
    outputChannels = layout.nb_channels;
    return true;
}

int MusicTrack::Read(AVFrame& frame)
{
    if (!queue)
        return 0;
    // One call of DecodeMore may add nothing, for a packet of another stream for example, so the
    // queue's size decides and not the number of calls.
    while (av_audio_fifo_size(queue) < frame.nb_samples && DecodeMore())
    {
    }
    // What is not taken stays queued: with 1152 samples there and 1024 wanted, 128 are left for
    // the next call.
    const int count = std::min(frame.nb_samples, av_audio_fifo_size(queue));
    if (count <= 0)
        return 0;
    return av_audio_fifo_read(queue, reinterpret_cast<void**>(frame.extended_data), count);
}

bool MusicTrack::DecodeMore()
{
    if (drained)
        return false;
    if (!inputEnded)
    {
        if (av_read_frame(input, packet) < 0)
        {
            inputEnded = true;
            // A null packet tells the decoder that the input is over, and it then gives out the
            // frames it was holding back.
            avcodec_send_packet(decoder, nullptr);
        }
        else
        {
            // A packet the decoder refuses is a damaged stretch: skipped.
            if (packet->stream_index == streamIndex)
                avcodec_send_packet(decoder, packet);
            // Packets of other streams are released here as well, before the next av_read_frame
            // fills the packet again.
            av_packet_unref(packet);
        }
    }
    int result = 0;
    // A packet can yield several frames or none, so the decoder is emptied before it gets another.
    while ((result = avcodec_receive_frame(decoder, decoded)) >= 0)
    {
        Convert(decoded);
        av_frame_unref(decoded);
    }
    // EAGAIN means that the decoder wants another packet, so more may follow.
    if (result != AVERROR(EAGAIN))
    {
        // The decoder is through (or broken): what the converter still holds comes last.
        Convert(nullptr);
        drained = true;
    }
    return true;
}

void MusicTrack::Convert(const AVFrame* frame)
{
    const int inputSamples = frame ? frame->nb_samples : 0;
    // An upper bound that counts the samples still inside the converter, so it can be positive
    // even without input.
    const int room = swr_get_out_samples(converter, inputSamples);
    if (room <= 0)
        return;
    uint8_t** buffer = nullptr;
    if (av_samples_alloc_array_and_samples(&buffer, nullptr, outputChannels, room,
                                           static_cast<AVSampleFormat>(outputFormat), 0) < 0)
        return;
    // A null input with a count of 0 makes the converter give out its remaining samples.
    const int converted =
        swr_convert(converter, buffer, room,
                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputSamples);
    if (converted > 0)
        av_audio_fifo_write(queue, reinterpret_cast<void**>(buffer), converted);
    // All channels share one block that starts at buffer[0]; the array of pointers to them is a
    // second allocation.
    av_freep(&buffer[0]);
    av_freep(&buffer);
}
