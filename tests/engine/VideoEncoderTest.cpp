// The video encoder without a GPU: frames of known colours encoded with the demo's music, and the file read
// back with FFmpeg's own libraries.
#include "engine/VideoEncoder.h"

#include "engine/VideoRecording.h"

// FFmpeg's headers declare C functions without this wrapper of their own; without it the linker
// would look for C++ names and not find them.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// What a video file holds, as FFmpeg reads it.
struct VideoFacts
{
    std::string videoCodec;
    int width = 0;
    int height = 0;
    // Counts packets as they are read, whereas meanLuma grows with decoded frames; comparing both
    // shows whether the decoder gave back what was stored.
    int64_t videoFrames = 0;
    // The latest end of a packet, its start plus its duration, not the start of the last frame.
    double videoSeconds = 0.0;
    std::string audioCodec; // empty without an audio track
    double audioSeconds = 0.0;
    std::vector<double> meanLuma; // of every decoded video frame, in order
};

// Decodes every packet of the video stream, noting each frame's mean luma.
void DecodeVideo(AVFormatContext* input, int stream, VideoFacts& facts)
{
    // The ASSERT_ macros leave the function with a plain return, so it has to return void and
    // hands its results back through facts.
    const AVCodecParameters* parameters = input->streams[stream]->codecpar;
    AVCodecContext* decoder = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
    ASSERT_GE(avcodec_parameters_to_context(decoder, parameters), 0);
    ASSERT_GE(avcodec_open2(decoder, decoder->codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no frame or several, since a decoder can hold frames back to reorder
    // them. The loop therefore takes frames until the decoder has none ready.
    const auto drain = [&]
    {
        while (avcodec_receive_frame(decoder, frame) >= 0)
        {
            double sum = 0.0;
            // Plane 0 holds the luma. Rows start linesize bytes apart, which may be more than the
            // width because of padding, so the padding is stepped over and not added to the sum.
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    sum += frame->data[0][y * frame->linesize[0] + x];
            facts.meanLuma.push_back(sum / (frame->width * frame->height));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input, packet) >= 0)
    {
        // Timestamps count in units of their own stream's time base, so the base is looked up for
        // each packet before video and audio can be compared in seconds.
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const double end = static_cast<double>(packet->pts + packet->duration) * av_q2d(base);
        if (packet->stream_index == stream)
        {
            ++facts.videoFrames;
            // Packets come in decoding order, in which a later packet may be shown earlier; hence
            // the maximum and not simply the last value.
            facts.videoSeconds = std::max(facts.videoSeconds, end);
            avcodec_send_packet(decoder, packet);
            drain();
        }
        else
            facts.audioSeconds = std::max(facts.audioSeconds, end);
        // av_read_frame hands over a reference with each packet, which has to be dropped before
        // the packet is used again.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the stream has ended. Without it, frames still held
    // back would be missing from the end of meanLuma.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

VideoFacts ReadVideo(const fs::path& file)
{
    VideoFacts facts;
    AVFormatContext* input = nullptr;
    // This function returns a value, so ASSERT_ cannot be used here; the null check below does the
    // stopping, and the caller gets facts with their defaults.
    EXPECT_GE(avformat_open_input(&input, file.c_str(), nullptr, nullptr), 0) << file;
    if (!input)
        return facts;
    EXPECT_GE(avformat_find_stream_info(input, nullptr), 0);
    // A negative index means that the file has no such stream. The fields for it then keep their
    // defaults, which is how the tests recognise a silent video by its empty audioCodec.
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video >= 0)
    {
        facts.videoCodec = avcodec_get_name(input->streams[video]->codecpar->codec_id);
        facts.width = input->streams[video]->codecpar->width;
        facts.height = input->streams[video]->codecpar->height;
        DecodeVideo(input, video, facts);
    }
    if (audio >= 0)
        facts.audioCodec = avcodec_get_name(input->streams[audio]->codecpar->codec_id);
    avformat_close_input(&input);
    return facts;
}

// A frame of one grey level.
std::vector<uint8_t> GreyFrame(uint32_t width, uint32_t height, uint8_t level)
{
    // Red, green and blue get the same value, so the luma of the encoded frame rises and falls
    // with the level. The loop then sets each fourth byte, the alpha, to opaque.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, level);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 0xFF;
    return rgba;
}

class VideoEncoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Removing the folder first clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("skyvale_video_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(VideoEncoderTest, EveryFrameIsWrittenAtItsRateWithTheMusicCutToTheVideosLength)
{
    const fs::path file = folder / "clip.mp4";
    std::string error;
    std::string warning;
    auto encoder = VideoEncoder::Open({file, 64, 48, 10, SKYVALE_MUSIC_FILE}, error, warning);
    ASSERT_NE(encoder, nullptr) << error;
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(encoder->HasAudio());
    EXPECT_EQ(encoder->GetVideoCodecName(), "H.264");
    // The levels run from 20 to 20 + 11 * 18 = 218 and so fit a byte. Steps of 18 leave room above
    // the rise of 8 demanded below, even after colour conversion and lossy coding.
    for (int i = 0; i < 12; ++i)
    {
        const std::vector<uint8_t> frame = GreyFrame(64, 48, static_cast<uint8_t>(20 + i * 18));
        ASSERT_TRUE(encoder->AddFrame(frame.data(), 64, 48, error)) << error;
    }
    EXPECT_FALSE(fs::exists(file)) << "the file takes its name only when finished";
    EXPECT_TRUE(fs::exists(encoder->GetPartialFile()));
    ASSERT_TRUE(encoder->Finish(error)) << error;
    EXPECT_FALSE(fs::exists(encoder->GetPartialFile()));
    // The encoder is gone before the file is read, so this also shows that destroying a finished
    // encoder leaves its video in place.
    encoder.reset();

    const VideoFacts facts = ReadVideo(file);
    EXPECT_EQ(facts.videoCodec, "h264");
    EXPECT_EQ(facts.width, 64);
    EXPECT_EQ(facts.height, 48);
    EXPECT_EQ(facts.videoFrames, 12);
    // Twelve frames at 10 a second: the last one starts at 1.1 s and ends at 1.2 s.
    EXPECT_NEAR(facts.videoSeconds, 1.2, 1e-6);
    EXPECT_EQ(facts.audioCodec, "aac");
    // AAC stores sound in blocks of a fixed number of samples, so the track need not end exactly
    // with the last frame; the tolerance allows for that.
    EXPECT_NEAR(facts.audioSeconds, 1.2, 0.05) << "the music is cut to the video";
    ASSERT_EQ(facts.meanLuma.size(), 12u);
    for (size_t i = 1; i < facts.meanLuma.size(); ++i)
        EXPECT_GT(facts.meanLuma[i], facts.meanLuma[i - 1] + 8.0) << "frame " << i << " in its place";
}

TEST_F(VideoEncoderTest, OddSidesAreRoundedDownAndFramesOfAnotherSizeAreScaled)
{
    const fs::path file = folder / "odd.mkv";
    std::string error;
    std::string warning;
    auto encoder = VideoEncoder::Open({file, 65, 49, 25, {}}, error, warning);
    ASSERT_NE(encoder, nullptr) << error;
    EXPECT_FALSE(encoder->HasAudio());
    // The first frame has the size asked for, 65 x 49, and the second twice that. Both must end up
    // in the 64 x 48 picture.
    const std::vector<uint8_t> small = GreyFrame(65, 49, 200);
    const std::vector<uint8_t> large = GreyFrame(130, 98, 40);
    ASSERT_TRUE(encoder->AddFrame(small.data(), 65, 49, error)) << error;
    ASSERT_TRUE(encoder->AddFrame(large.data(), 130, 98, error)) << error;
    ASSERT_TRUE(encoder->Finish(error)) << error;
    const VideoFacts facts = ReadVideo(file);
    EXPECT_EQ(facts.width, 64);
    EXPECT_EQ(facts.height, 48);
    EXPECT_EQ(facts.videoFrames, 2);
    EXPECT_EQ(facts.audioCodec, "");
    ASSERT_EQ(facts.meanLuma.size(), 2u);
    // The levels 200 and 40 lie 160 apart, so a gap of 100 survives the conversion and proves that
    // the two frames kept their order.
    EXPECT_GT(facts.meanLuma[0], facts.meanLuma[1] + 100.0);
}

TEST_F(VideoEncoderTest, MusicThatCannotBeReadLeavesTheVideoSilentWithAWarning)
{
    const fs::path notMusic = folder / "notes.mp3";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the encoder opens it.
    std::ofstream(notMusic) << "these are no sounds";
    for (const fs::path& music : {folder / "missing.mp3", notMusic})
    {
        SCOPED_TRACE(music);
        // Both rounds use the same name, so the second Finish also has to replace the video of the
        // first.
        const fs::path file = folder / "silent.mp4";
        std::string error;
        std::string warning;
        auto encoder = VideoEncoder::Open({file, 32, 32, 10, music}, error, warning);
        ASSERT_NE(encoder, nullptr) << error;
        EXPECT_FALSE(encoder->HasAudio());
        EXPECT_NE(warning.find("the video has no sound: " + music.string()), std::string::npos) << warning;
        const std::vector<uint8_t> frame = GreyFrame(32, 32, 128);
        ASSERT_TRUE(encoder->AddFrame(frame.data(), 32, 32, error)) << error;
        ASSERT_TRUE(encoder->Finish(error)) << error;
        EXPECT_EQ(ReadVideo(file).audioCodec, "");
    }
}

TEST_F(VideoEncoderTest, AFileThatCannotBeWrittenIsRefusedBeforeAnyFrame)
{
    const fs::path plainFile = folder / "plain";
    std::ofstream(plainFile) << "a file, not a folder";
    struct Case
    {
        fs::path file;
        std::string errorPart;
    };
    // The first two rows fail by name, with no extension and an unknown one. The last two have a
    // good extension but a folder that is absent or is itself a plain file, and the error carries
    // the system's own reason.
    const Case cases[] = {
        {folder / "video", "no video format goes by the file's extension"},
        {folder / "video.nothing", "no video format goes by the file's extension"},
        {folder / "missing" / "video.mp4", "cannot be written: No such file or directory"},
        {plainFile / "video.mp4", "cannot be written: Not a directory"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        std::string warning;
        EXPECT_EQ(VideoEncoder::Open({c.file, 32, 32, 10, {}}, error, warning), nullptr) << c.file;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.file << ": " << error;
    }
    std::string error;
    std::string warning;
    // Sides are rounded down to even numbers, so 1 x 1 would leave a picture of 0 x 0.
    EXPECT_EQ(VideoEncoder::Open({folder / "tiny.mp4", 1, 1, 10, {}}, error, warning), nullptr);
    EXPECT_NE(error.find("at least 2 x 2"), std::string::npos) << error;
}

TEST_F(VideoEncoderTest, AVideoLeftUnfinishedLeavesTheFileAsItWas)
{
    const fs::path file = folder / "kept.mp4";
    std::ofstream(file) << "the video of an earlier run";
    {
        // The inner block destroys the encoder without a call to Finish. Its partial file has to
        // vanish with it, while the older video under the final name stays untouched.
        std::string error;
        std::string warning;
        auto encoder = VideoEncoder::Open({file, 32, 32, 10, {}}, error, warning);
        ASSERT_NE(encoder, nullptr) << error;
        const std::vector<uint8_t> frame = GreyFrame(32, 32, 10);
        ASSERT_TRUE(encoder->AddFrame(frame.data(), 32, 32, error)) << error;
    }
    std::ifstream kept(file);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "the video of an earlier run");
    EXPECT_FALSE(fs::exists(folder / "kept.mp4.part"));
}

TEST(VideoRecording, AVideoHasTheFramesWhoseTimesLieWithinItsLength)
{
    struct Case
    {
        int64_t nanoseconds;
        int framesPerSecond;
        int64_t frames;
    };
    // Counts the frames that fit in whole, but at least one: 2.55 s at 10 a second gives 25, as a
    // 26th would last until 2.6 s, and a single nanosecond still gives 1.
    const Case cases[] = {
        {34'000'000'000, 30, 1020},
        {3'000'000'000, 10, 30},
        {2'550'000'000, 10, 25},
        {34'000'000'000, 240, 8160},
        {1, 30, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoRecording::FrameCount(c.nanoseconds, c.framesPerSecond), c.frames)
            << c.nanoseconds << " ns at " << c.framesPerSecond;
}
} // namespace
