/*
 * Measures an MP3 stream without decoding it. The walk skips a leading ID3v2 tag, leaves out a
 * trailing ID3v1 tag, and computes each frame's length from its four header bytes to find the next
 * one. The first frame fixes the MPEG version and sample rate for the rest, and the counted frames
 * later give the duration. Any break in the chain ends the walk with an error.
 */
#include "Mp3Frames.h"

#include <cstring>

namespace assets
{
namespace
{
// Bit rates in kbit/s by index for MPEG-1 Layer III and for MPEG-2/2.5 Layer III.
const int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
const int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
const int kRatesV1[4] = {44100, 48000, 32000, -1};

// Starts from a fresh summary, so a failed walk reports no partial counts and Seconds() gives 0
// for it.
Mp3Summary Fail(const std::string& message)
{
    Mp3Summary summary;
    summary.error = message;
    return summary;
}
} // namespace

double Mp3Summary::Seconds() const
{
    // For example, 1302 frames of 1152 samples at 44100 Hz last about 34.01 seconds.
    return sampleRate > 0 ? static_cast<double>(audioFrames * samplesPerFrame) / sampleRate : 0.0;
}

Mp3Summary ReadMp3Frames(const std::vector<std::uint8_t>& b)
{
    std::size_t at = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0)
    {
        // The tag size is four 7-bit bytes; a footer adds another 10 bytes.
        const std::size_t size =
            (b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F);
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so without a footer the first frame is
        // expected at byte 267.
        at = 10 + size + ((b[5] & 0x10) != 0 ? 10 : 0);
    }
    std::size_t end = b.size();
    if (end >= 128 && std::memcmp(&b[end - 128], "TAG", 3) == 0)
    {
        end -= 128;
    }
    Mp3Summary summary;
    for (std::size_t frame = 0; at < end; ++frame)
    {
        // The size test comes first so that the four header bytes can be read; the sync itself is
        // eleven set bits.
        if (end - at < 4 || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0)
        {
            return Fail("no frame sync at byte " + std::to_string(at) + " (frame " + std::to_string(frame) +
                        ")");
        }
        const int versionBits = (b[at + 1] >> 3) & 3;
        const int layerBits = (b[at + 1] >> 1) & 3;
        const int bitrateIndex = b[at + 2] >> 4;
        const int rateIndex = (b[at + 2] >> 2) & 3;
        const int padding = (b[at + 2] >> 1) & 1;
        // Version bits 1 and rate index 3 are reserved. Bit rate index 0 means a free rate, from
        // which no frame length can be computed, and 15 is invalid.
        if (versionBits == 1 || layerBits != 1 || kRatesV1[rateIndex] < 0 || bitrateIndex == 0 ||
            bitrateIndex == 15)
        {
            return Fail("frame " + std::to_string(frame) + " is not a valid Layer III frame header");
        }
        const int version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
        const int rate = kRatesV1[rateIndex] / (version == 1 ? 1 : version == 2 ? 2 : 4);
        const int kbps = version == 1 ? kBitratesV1[bitrateIndex] : kBitratesV2[bitrateIndex];
        const std::size_t samples = version == 1 ? 1152 : 576;
        // Integer division drops the fraction, which the padding byte makes up for in some frames:
        // 128 kbit/s at 44100 Hz gives 144 * 128 * 1000 / 44100 = 417 bytes, or 418 with padding.
        const std::size_t length = samples / 8 * kbps * 1000 / rate + padding;
        if (frame == 0)
        {
            summary.mpegVersion = version;
            summary.layer = 3;
            summary.sampleRate = rate;
            summary.firstBitrateKbps = kbps;
            summary.samplesPerFrame = samples;
        }
        else if (version != summary.mpegVersion || rate != summary.sampleRate)
        {
            return Fail("frame " + std::to_string(frame) + " changes the MPEG version or the sample rate");
        }
        if (length > end - at)
        {
            return Fail("frame " + std::to_string(frame) + " runs past the end of the audio");
        }
        // An encoder's Xing/Info frame sits where the side information would start and holds no audio.
        const bool mono = (b[at + 3] >> 6) == 3;
        const bool crc = (b[at + 1] & 1) == 0;
        // Header, optional CRC and side information come first: an MPEG-1 stereo frame without CRC
        // has its tag at 4 + 32 = 36. The length test below keeps the comparison inside the frame.
        const std::size_t tagAt = 4 + (crc ? 2 : 0) + (version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        const bool infoFrame =
            frame == 0 && length >= tagAt + 4 &&
            (std::memcmp(&b[at + tagAt], "Xing", 4) == 0 || std::memcmp(&b[at + tagAt], "Info", 4) == 0);
        if (!infoFrame)
        {
            ++summary.audioFrames;
        }
        at += length;
    }
    // Also reached for empty input, for a file holding only an info frame, and when the ID3v2 size
    // points past the end.
    if (summary.audioFrames == 0)
    {
        return Fail("no audio frames");
    }
    return summary;
}
} // namespace assets
