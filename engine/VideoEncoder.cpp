/*
 * Encodes RGBA frames, and optionally a music file, into a video file with FFmpeg. Open chooses
 * the codecs from the file's extension, sets up the streams and writes the header; AddFrame then
 * scales and encodes a picture and brings the sound up to the same point in time. Both encoders
 * pass their packets through Encode to the muxer. The output grows under a partial name and gets
 * its real one only at the end of Finish; if that is not reached, the destructor removes it. The
 * counters frames and samples serve as timestamps and keep the two streams in step.
 */
#include "engine/VideoEncoder.h"

#include "engine/MusicTrack.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace
{
// The audio track's bit rate: plenty for stereo AAC.
constexpr int64_t kAudioBitRate = 160000;

std::string Describe(int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof(text));
    return text;
}

bool Carries(const AVOutputFormat* container, AVCodecID codec)
{
    // The query gives a negative value when the container cannot tell, and comparing with 1 treats
    // that as a no.
    return avformat_query_codec(container, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// H.264 where the library can encode it and the container carry it, else MPEG-4 part 2, else the container's
// own choice.
const AVCodec* ChooseVideoCodec(const AVOutputFormat* container)
{
    for (const AVCodecID id : {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4})
    {
        // The encoder may be null even for a codec the container carries, as FFmpeg can be built
        // without it; the loop then tries the next one.
        const AVCodec* codec = Carries(container, id) ? avcodec_find_encoder(id) : nullptr;
        if (codec)
            return codec;
    }
    return container->video_codec != AV_CODEC_ID_NONE ? avcodec_find_encoder(container->video_codec)
                                                      : nullptr;
}

const AVCodec* ChooseAudioCodec(const AVOutputFormat* container)
{
    if (const AVCodec* codec =
            Carries(container, AV_CODEC_ID_AAC) ? avcodec_find_encoder(AV_CODEC_ID_AAC) : nullptr)
        return codec;
    return container->audio_codec != AV_CODEC_ID_NONE ? avcodec_find_encoder(container->audio_codec)
                                                      : nullptr;
}

// 4:2:0 YUV, which every player shows, when the encoder takes it.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec)
{
    // A null list means that the encoder does not say what it takes.
    if (!codec->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    {
        if (*format == AV_PIX_FMT_YUV420P)
            return *format;
    }
    return codec->pix_fmts[0];
}

// The music's own rate when the encoder takes it, else the nearest one it does.
int ChooseSampleRate(const AVCodec* codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int nearest = 0;
    // The list ends with 0. If 44100 is wanted and 48000 and 32000 are offered, the distances are
    // 3900 and 12100, so 48000 is taken. On a tie the earlier entry stays.
    for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate)
    {
        if (nearest == 0 || std::abs(*rate - wanted) < std::abs(nearest - wanted))
            nearest = *rate;
    }
    return nearest != 0 ? nearest : wanted;
}
} // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const Settings& settings, std::string& error,
                                                 std::string& warning)
{
    // The encoders' own notes (x264 prints several on every run) stay off the terminal; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
    // Stored before anything else, since GetPartialFile and the steps below read them. From here
    // on each early return destroys the half-built encoder, whose destructor releases what exists
    // so far.
    encoder->settings = settings;
    // OpenVideo rounds the size down to even numbers, so a side of 1 would become 0.
    if (settings.width < 2 || settings.height < 2 || settings.framesPerSecond <= 0)
    {
        error = "a video needs frames of at least 2 x 2 pixels and a positive frame rate";
        return nullptr;
    }
    // The container goes by the file's own name; the muxer writes (and, to put the index first, reads again)
    // the partial file.
    const AVOutputFormat* container = av_guess_format(nullptr, settings.file.c_str(), nullptr);
    if (!container ||
        avformat_alloc_output_context2(&encoder->format, container, nullptr,
                                       encoder->GetPartialFile().c_str()) < 0 ||
        !encoder->format)
    {
        error = "no video format goes by the file's extension (use .mp4, .mkv or .mov)";
        return nullptr;
    }
    encoder->packet = av_packet_alloc();
    if (!encoder->packet)
    {
        error = Describe(AVERROR(ENOMEM));
        return nullptr;
    }
    if (!encoder->OpenVideo(error))
        return nullptr;
    // Trouble with the music gives a warning only, and the video is made without sound.
    if (!settings.music.empty())
        encoder->OpenAudio(warning);
    // Comes last because the header it writes describes the streams, which must all have been
    // added by then.
    if (!encoder->OpenFile(error))
        return nullptr;
    return encoder;
}

VideoEncoder::~VideoEncoder()
{
    // Closed before the file is removed. After a successful Finish the pointer is already null.
    if (format && format->pb)
        avio_closep(&format->pb);
    // fileOpened keeps a partial file this encoder did not open from being deleted.
    if (fileOpened && !finished)
    {
        std::error_code ignored;
        std::filesystem::remove(GetPartialFile(), ignored);
    }
    music.reset();
    av_frame_free(&sound);
    avcodec_free_context(&audio);
    sws_freeContext(scaler);
    av_frame_free(&picture);
    avcodec_free_context(&video);
    av_packet_free(&packet);
    avformat_free_context(format);
}

std::filesystem::path VideoEncoder::GetPartialFile() const
{
    std::filesystem::path partial = settings.file;
    // Appended to the whole name, so clip.mp4 becomes clip.mp4.part. It lies in the same folder,
    // which lets Finish rename it without copying.
    partial += ".part";
    return partial;
}

bool VideoEncoder::OpenVideo(std::string& error)
{
    const AVCodec* codec = ChooseVideoCodec(format->oformat);
    if (!codec)
    {
        error = "FFmpeg has no video encoder for this format";
        return false;
    }
    video = avcodec_alloc_context3(codec);
    videoStream = avformat_new_stream(format, nullptr);
    picture = av_frame_alloc();
    if (!video || !videoStream || !picture)
    {
        error = Describe(AVERROR(ENOMEM));
        return false;
    }
    // Clearing the lowest bit makes the size even, 1921 becoming 1920, because 4:2:0 stores colour
    // for blocks of 2 x 2 pixels.
    video->width = static_cast<int>(settings.width & ~1u);
    video->height = static_cast<int>(settings.height & ~1u);
    // One tick is one frame, so AddFrame can use the frame's number as its timestamp.
    video->time_base = AVRational{1, settings.framesPerSecond};
    video->framerate = AVRational{settings.framesPerSecond, 1};
    video->pix_fmt = ChoosePixelFormat(codec);
    // A key frame every two seconds, to seek to.
    video->gop_size = settings.framesPerSecond * 2;
    // The frames are sRGB pictures; the scaler turns them into YUV by BT.601 at limited range.
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_SMPTE170M;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (codec->id == AV_CODEC_ID_H264)
    {
        // Options of x264; another H.264 encoder ignores them.
        av_opt_set(video->priv_data, "preset", "medium", 0);
        av_opt_set(video->priv_data, "crf", "20", 0);
    }
    else
    {
        // A quarter of a bit per pixel: 1280 x 720 at 30 frames gives 6,912,000 bits per second.
        // The cast comes first so that the product is not computed in int.
        video->bit_rate = static_cast<int64_t>(video->width) * video->height * settings.framesPerSecond / 4;
    }
    // Has to be set before avcodec_open2: the encoder then puts its headers into the stream's
    // parameters rather than into the key frames.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(video, codec, nullptr);
    // Copied after opening, when the encoder has filled in its header data.
    if (result >= 0)
        result = avcodec_parameters_from_context(videoStream->codecpar, video);
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if (result >= 0)
        result = av_frame_get_buffer(picture, 0);
    if (result < 0)
    {
        error = std::string("the video encoder ") + codec->name + " cannot start: " + Describe(result);
        return false;
    }
    // Just a proposal: avformat_write_header may choose another time base, which is why Encode
    // converts the timestamps.
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;
    return true;
}

void VideoEncoder::OpenAudio(std::string& warning)
{
    std::string reason;
    std::unique_ptr<MusicTrack> track = MusicTrack::Open(settings.music, reason);
    const AVCodec* codec = track ? ChooseAudioCodec(format->oformat) : nullptr;
    if (track && !codec)
        reason = "FFmpeg has no audio encoder for this format";
    // Kept in a local until everything has worked, so a non-null audio means that encoder, stream
    // and music are all ready. AddFrame and Finish rely on that.
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ready = false;
    if (context)
    {
        context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        context->sample_rate = ChooseSampleRate(codec, track->GetSampleRate());
        // Two channels at most: a track with six is mixed down to stereo by the converter, and a
        // mono track stays mono.
        av_channel_layout_default(&context->ch_layout, std::min(track->GetChannels(), 2));
        context->bit_rate = kAudioBitRate;
        context->time_base = AVRational{1, context->sample_rate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int result = avcodec_open2(context, codec, nullptr);
        if (result < 0)
            reason = std::string("the audio encoder ") + codec->name + " cannot start: " + Describe(result);
        // The converter is set up from the context after opening, so that it delivers just what
        // the encoder expects.
        ready = result >= 0 &&
                track->SetOutput(context->sample_fmt, context->sample_rate, context->ch_layout, reason);
    }
    AVStream* stream = ready ? avformat_new_stream(format, nullptr) : nullptr;
    sound = stream ? av_frame_alloc() : nullptr;
    // sound is null whenever stream is, so the first test also guards the access to stream.
    if (!sound || avcodec_parameters_from_context(stream->codecpar, context) < 0)
    {
        avcodec_free_context(&context);
        warning = "the video has no sound: " + settings.music.string() + ": " + reason;
        return;
    }
    stream->time_base = context->time_base;
    audio = context;
    audioStream = stream;
    music = std::move(track);
}

bool VideoEncoder::OpenFile(std::string& error)
{
    int result = avio_open(&format->pb, GetPartialFile().c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
    {
        error = "cannot be written: " + Describe(result);
        return false;
    }
    // From here on the partial file is this encoder's own, and the destructor removes it unless
    // Finish succeeds.
    fileOpened = true;
    AVDictionary* options = nullptr;
    // MP4 and QuickTime put their index before the frames, so that a player can start before the whole file
    // has arrived; other containers leave the option unused.
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(format, &options);
    // Entries the muxer did not use are still in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0)
    {
        error = "cannot be started: " + Describe(result);
        return false;
    }
    return true;
}

bool VideoEncoder::AddFrame(const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error)
{
    if (finished || !rgba || width == 0 || height == 0)
    {
        error = finished ? "the video is finished" : "the frame is empty";
        return false;
    }
    // The scaler is reused while the frame size stays the same and replaced when it changes; the
    // video keeps its own size.
    scaler = sws_getCachedContext(scaler, static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA,
                                  video->width, video->height, video->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr);
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a new buffer in that case, so that drawing over it does not alter a picture waiting to
    // be encoded.
    const int result = scaler ? av_frame_make_writable(picture) : AVERROR(EINVAL);
    if (result < 0)
    {
        error = "the frame cannot be converted: " + Describe(result);
        return false;
    }
    const uint8_t* const planes[1] = {rgba};
    const int strides[1] = {static_cast<int>(width * 4)};
    sws_scale(scaler, planes, strides, 0, static_cast<int>(height), picture->data, picture->linesize);
    picture->pts = frames;
    if (!Encode(video, videoStream, picture, error))
        return false;
    ++frames;
    // Called after counting the frame, so the sound is brought up to that frame's end: 1600
    // samples after the first one at 48000 Hz and 30 frames. Computing from the total keeps
    // rounding from adding up.
    return !audio ||
           EncodeMusicUntil(av_rescale(frames, audio->sample_rate, settings.framesPerSecond), false, error);
}

bool VideoEncoder::EncodeMusicUntil(int64_t sampleTarget, bool last, std::string& error)
{
    // A frame size of 0 means that the encoder takes any number of samples, and 1024 is then used.
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    const bool takesShortFrames = (audio->codec->capabilities &
                                   (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    // With frames of 1024 and a target of 1600, one is encoded and 576 samples wait. At the next
    // target, 3200, two more bring the count to 3072 and 128 wait.
    while (!musicOver && samples < sampleTarget)
    {
        const int64_t left = sampleTarget - samples;
        // An encoder takes a short frame only as its last: the rest waits for the next video frame.
        if (left < frameSize && !last)
            return true;
        // Drops the old buffer, which the encoder may still be using, and resets the fields, so
        // all of them are set again below.
        av_frame_unref(sound);
        sound->format = audio->sample_fmt;
        sound->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        // The buffer is made for a full frame even if fewer samples are read, which leaves room
        // for the silence added below.
        sound->nb_samples = frameSize;
        int result = av_frame_get_buffer(sound, 0);
        if (result < 0)
        {
            error = "no room for the music: " + Describe(result);
            return false;
        }
        // Tells Read how much to fetch. In the last call this cuts the music at the end of the
        // video.
        sound->nb_samples = static_cast<int>(std::min<int64_t>(frameSize, left));
        const int read = music->Read(*sound);
        if (read <= 0)
        {
            // The music has ended before the video: not an error, and later calls skip the loop.
            musicOver = true;
            break;
        }
        sound->nb_samples = read;
        // An encoder that needs full frames gets the rest filled with silence: 600 samples read of
        // 1024 are followed by 424 silent ones.
        if (read < frameSize && !takesShortFrames)
        {
            av_samples_set_silence(sound->extended_data, read, frameSize - read, audio->ch_layout.nb_channels,
                                   audio->sample_fmt);
            sound->nb_samples = frameSize;
        }
        // A short frame must be the encoder's last, so nothing may follow it. A padded one is
        // full, and the next Read then finds the end.
        musicOver = sound->nb_samples < frameSize;
        sound->pts = samples;
        samples += sound->nb_samples;
        if (!Encode(audio, audioStream, sound, error))
            return false;
    }
    return true;
}

bool VideoEncoder::Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error)
{
    // A null frame starts the draining: the encoder gives out what it has held back and ends with
    // AVERROR_EOF. It accepts no frames after that.
    int result = avcodec_send_frame(codec, frame);
    while (result >= 0)
    {
        result = avcodec_receive_packet(codec, packet);
        // EAGAIN is the normal end for a frame: the encoder wants more input first, and one frame
        // may yield no packet or several.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            break;
        // From the encoder's ticks to the stream's: frame 2 at 1/30 becomes 1024 if the muxer
        // chose 1/15360. Without this the playing speed would be wrong.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes the packet's data and leaves the packet empty.
        result = av_interleaved_write_frame(format, packet);
    }
    error = "encoding failed: " + Describe(result);
    return false;
}

bool VideoEncoder::Finish(std::string& error)
{
    if (finished)
        return true;
    // The order matters: both encoders have to be drained before the trailer is written, since no
    // packet may follow it.
    if (!Encode(video, videoStream, nullptr, error))
        return false;
    if (audio &&
        !(EncodeMusicUntil(av_rescale(frames, audio->sample_rate, settings.framesPerSecond), true, error) &&
          Encode(audio, audioStream, nullptr, error)))
        return false;
    int result = av_write_trailer(format);
    // Closing writes out what is still buffered, so a full disk may show only here; its result
    // counts like the trailer's.
    if (result >= 0)
        result = avio_closep(&format->pb);
    if (result < 0)
    {
        error = "cannot be completed: " + Describe(result);
        return false;
    }
    std::error_code renamed;
    // The last step, so the final name appears only on a completed file. A file already there
    // under that name is replaced.
    std::filesystem::rename(GetPartialFile(), settings.file, renamed);
    if (renamed)
    {
        error = "cannot be given its name: " + renamed.message();
        return false;
    }
    // Makes AddFrame refuse further frames, a second Finish succeed at once and the destructor
    // leave the file alone.
    finished = true;
    return true;
}

std::string VideoEncoder::GetVideoCodecName() const
{
    switch (video->codec_id)
    {
    case AV_CODEC_ID_H264:
        return "H.264";
    case AV_CODEC_ID_MPEG4:
        return "MPEG-4 part 2";
    default:
        // Reached when ChooseVideoCodec fell back on the container's default; the encoder's own
        // name is given then.
        return video->codec ? video->codec->name : "unknown";
    }
}
