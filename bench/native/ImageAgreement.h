#pragma once

#include <cstdint>
#include <vector>

// How far two RGBA8 pictures of the same size are apart, channel by channel.
struct ImageDifference
{
    uint64_t pixels = 0;
    // Pixels with a channel further apart than the tolerance.
    uint64_t pixelsOver = 0;
    int32_t largestChannel = 0;
    double meanChannel = 0.0;
};

// Throws std::invalid_argument when the two are not width x height RGBA8 pictures.
ImageDifference CompareImages(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width,
                              uint32_t height, int32_t tolerance);
