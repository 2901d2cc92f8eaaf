#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Walks an MP3 file frame by frame (after an optional ID3v2 tag, up to an optional ID3v1 tag) and
// sums the audio it holds. Every frame must follow the previous one exactly.
namespace assets
{
struct Mp3Summary
{
    std::string error;   // empty when the whole file is a chain of valid frames
    int mpegVersion = 0; // 1, 2 or 25 (for 2.5)
    int layer = 0;
    int sampleRate = 0;
    int firstBitrateKbps = 0;
    std::size_t audioFrames = 0; // frames, without a Xing/Info header frame
    std::size_t samplesPerFrame = 0;

    double Seconds() const;
};

Mp3Summary ReadMp3Frames(const std::vector<std::uint8_t>& bytes);
} // namespace assets
