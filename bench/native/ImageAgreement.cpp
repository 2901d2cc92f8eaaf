/*
 * Compares two RGBA8 pictures byte by byte and sums up how far they differ, per pixel and over all
 * channels, alpha included.
 */
#include "ImageAgreement.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

ImageDifference CompareImages(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width,
                              uint32_t height, int32_t tolerance)
{
    // Widened before multiplying, so large sizes do not wrap at 32 bits.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (a.size() != bytes || b.size() != bytes)
        throw std::invalid_argument("the pictures are not both " + std::to_string(width) + "x" +
                                    std::to_string(height) + " RGBA8");
    ImageDifference difference;
    difference.pixels = static_cast<uint64_t>(width) * height;
    uint64_t sum = 0;
    for (size_t pixel = 0; pixel < bytes; pixel += 4)
    {
        int32_t largest = 0;
        for (size_t channel = 0; channel < 4; ++channel)
        {
            const int32_t apart = std::abs(static_cast<int32_t>(a[pixel + channel]) - b[pixel + channel]);
            largest = std::max(largest, apart);
            sum += static_cast<uint64_t>(apart);
        }
        difference.largestChannel = std::max(difference.largestChannel, largest);
        // A pixel counts once, by its worst channel: differences 3, 0, 12, 0 with tolerance 8 add
        // one pixel here and 15 to the sum.
        if (largest > tolerance)
            ++difference.pixelsOver;
    }
    // Avoids 0 / 0 for pictures without pixels.
    difference.meanChannel = bytes == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(bytes);
    return difference;
}
