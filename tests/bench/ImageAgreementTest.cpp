/*
 * Checks how two RGBA pictures are compared: how many pixels differ by more than a tolerance, the
 * largest channel difference and the mean. Two-pixel pictures keep the expected numbers easy to
 * work out by hand.
 */
#include "ImageAgreement.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// A 2x1 picture: one pixel of the given channels, the second black and opaque.
std::vector<uint8_t> TwoPixels(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return {r, g, b, a, 0, 0, 0, 255};
}
} // namespace

TEST(ImageAgreementTest, CountsPixelsWithAChannelBeyondTheTolerance)
{
    // With a tolerance of 4 a difference of 4 still passes and 5 does not. Differences count in
    // both directions, and alpha counts like a colour: 255 against 0 gives 255, and a mean of 255
    // / 8 = 31.875.
    const struct
    {
        const char* name;
        std::vector<uint8_t> other;
        uint64_t pixelsOver;
        int32_t largest;
    } cases[] = {
        {"identical", TwoPixels(10, 20, 30, 255), 0, 0},
        {"red at the tolerance", TwoPixels(14, 20, 30, 255), 0, 4},
        {"green past the tolerance", TwoPixels(10, 25, 30, 255), 1, 5},
        {"blue below", TwoPixels(10, 20, 20, 255), 1, 10},
        {"alpha only", TwoPixels(10, 20, 30, 0), 1, 255},
    };
    const std::vector<uint8_t> reference = TwoPixels(10, 20, 30, 255);
    for (const auto& row : cases)
    {
        const ImageDifference difference = CompareImages(reference, row.other, 2, 1, 4);
        EXPECT_EQ(difference.pixels, 2u) << row.name;
        EXPECT_EQ(difference.pixelsOver, row.pixelsOver) << row.name;
        EXPECT_EQ(difference.largestChannel, row.largest) << row.name;
        // Every channel of both pixels counts in the mean: 8 channels.
        EXPECT_DOUBLE_EQ(difference.meanChannel, row.largest / 8.0) << row.name;
    }
}

TEST(ImageAgreementTest, RefusesPicturesOfAnotherSize)
{
    const std::vector<uint8_t> picture = TwoPixels(1, 2, 3, 4);
    // The picture holds 8 bytes, but 1x1 needs 4.
    EXPECT_THROW(CompareImages(picture, picture, 1, 1, 0), std::invalid_argument);
    // Here the first picture fits 2x1 and the second is 4 bytes short, so both buffers must be
    // checked.
    EXPECT_THROW(CompareImages(picture, {1, 2, 3, 4}, 2, 1, 0), std::invalid_argument);
}
