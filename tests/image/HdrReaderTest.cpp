/*
 * Decodes Radiance files built in memory and checks the floats, the placement of pixels, both
 * run-length schemes and the refusal of bad headers. MakeHdr joins a resolution line and raw
 * scanline bytes into a file, LoadHdr runs the reader on it, and Texel picks single texels out of
 * the result. Expected values are powers of two or small integers scaled by them, so floats can be
 * compared exactly.
 */
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/LoadedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
Loaded LoadHdr(const std::vector<uint8_t>& file)
{
    return LoadWith(LoadFromHDRMemory, file);
}

// Rows are stepped in bytes by rowPitch before the cast, then texels by four floats, so this suits
// only the RGBA float format the reader produces. Nothing is bounds-checked, and the pointer is
// good only while the Loaded object lives.
const float* Texel(const Loaded& loaded, size_t x, size_t y)
{
    const Image& img = loaded.image.GetImages()[0];
    return reinterpret_cast<const float*>(img.pixels + y * img.rowPitch) + x * 4;
}

// RGBE bytes of a pixel whose channels are m * 2^(e - 136).
std::vector<uint8_t> Rgbe(uint8_t r, uint8_t g, uint8_t b, uint8_t e)
{
    return {r, g, b, e};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HdrReader, FlatPixelsDecodeToFloatsWithOpaqueAlpha)
{
    // 2x1: (1.0, 0.5, 0.25) and black.
    const Loaded got = LoadHdr(MakeHdr("-Y 1 +X 2", Concat({Rgbe(128, 64, 32, 129), Rgbe(200, 100, 50, 0)})));
    ASSERT_EQ(got.hr, S_OK) << GetLastImageError();
    EXPECT_EQ(got.metadata.format, DXGI_FORMAT_R32G32B32A32_FLOAT);
    EXPECT_EQ(got.metadata.width, 2u);
    EXPECT_EQ(got.metadata.height, 1u);
    // Exponent 129 scales by 2^(129 - 136) = 1/128, so the stored 128, 64 and 32 become 1.0, 0.5
    // and 0.25. The file holds no alpha; the reader supplies 1.0.
    const float* a = Texel(got, 0, 0);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 0.5f);
    EXPECT_EQ(a[2], 0.25f);
    EXPECT_EQ(a[3], 1.0f);
    // An exponent byte of 0 means black whatever the other bytes say, which is why this pixel
    // stores 200, 100 and 50 rather than zeros.
    const float* b = Texel(got, 1, 0);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(b[3], 1.0f);
}

TEST(HdrReader, OrientationsPutTheFirstStoredPixelInItsCorner)
{
    const struct
    {
        const char* resolution;
        size_t x, y; // where the first stored pixel lands
    } cases[] = {
        {"-Y 2 +X 3", 0, 0},
        {"+Y 2 +X 3", 0, 1},
        {"-Y 2 -X 3", 2, 0},
        {"+Y 2 -X 3", 2, 1},
    };
    // Exponent 136 gives a scale of 1, so red reads back as the stored number: 10 for the first
    // pixel up to 15 for the sixth.
    std::vector<uint8_t> pixels;
    for (uint8_t i = 0; i < 6; ++i)
    {
        const auto p = Rgbe(static_cast<uint8_t>(10 + i), 0, 0, 136);
        pixels.insert(pixels.end(), p.begin(), p.end());
    }
    for (const auto& c : cases)
    {
        const Loaded got = LoadHdr(MakeHdr(c.resolution, pixels));
        ASSERT_EQ(got.hr, S_OK) << c.resolution << ": " << GetLastImageError();
        EXPECT_EQ(Texel(got, c.x, c.y)[0], 10.0f) << c.resolution;
        // The last stored pixel belongs in the diagonally opposite corner. With "+Y 2 +X 3" the
        // first lands at (0, 1) and the last at (2, 0), so a flip on just one axis is caught.
        EXPECT_EQ(Texel(got, 2 - c.x, 1 - c.y)[0], 15.0f) << c.resolution;
    }
}

TEST(HdrReader, RunLengthScanlinesMatchTheirFlatForm)
{
    const size_t width = 300; // more than one run or literal packet per channel
    const size_t height = 3;
    std::vector<uint8_t> flat;
    std::vector<uint8_t> rle;
    for (size_t y = 0; y < height; ++y)
    {
        std::vector<uint8_t> line;
        for (size_t x = 0; x < width; ++x)
        {
            // Each channel exercises a different packet mix. Red has a run of 150, split into 127
            // and 23, then 150 literals, split into 128 and 22; green has short runs of 7, blue
            // one value for the whole line, and the exponent cycles through three values and so is
            // all literals.
            const uint8_t r = static_cast<uint8_t>(x < 150 ? 77 : x * 3 + y);
            const uint8_t g = static_cast<uint8_t>(x / 7);
            const uint8_t b = static_cast<uint8_t>(y * 40);
            const uint8_t e = static_cast<uint8_t>(130 + (x % 3));
            line.insert(line.end(), {r, g, b, e});
        }
        flat.insert(flat.end(), line.begin(), line.end());
        const std::vector<uint8_t> encoded = EncodeHdrRleScanline(line);
        rle.insert(rle.end(), encoded.begin(), encoded.end());
    }
    // Makes sure the encoder really packed something: 1665 bytes against 3600 flat.
    ASSERT_LT(rle.size(), flat.size());
    const std::string resolution = "-Y 3 +X 300";
    const Loaded fromFlat = LoadHdr(MakeHdr(resolution, flat));
    const Loaded fromRle = LoadHdr(MakeHdr(resolution, rle));
    ASSERT_EQ(fromFlat.hr, S_OK) << GetLastImageError();
    ASSERT_EQ(fromRle.hr, S_OK) << GetLastImageError();
    ASSERT_EQ(fromRle.image.GetPixelsSize(), fromFlat.image.GetPixelsSize());
    EXPECT_EQ(
        std::memcmp(fromRle.image.GetPixels(), fromFlat.image.GetPixels(), fromFlat.image.GetPixelsSize()),
        0);
    // Comparing the two forms would miss an error common to both, so one texel is worked out
    // separately: 299 * 3 + 2 = 899 wraps to 131, the exponent is 130 + 2 = 132, and 131 / 16 =
    // 8.1875.
    EXPECT_EQ(Texel(fromRle, 299, 2)[0], static_cast<uint8_t>(299 * 3 + 2) * std::ldexp(1.0f, 132 - 136));
}

TEST(HdrReader, OldStyleRunsRepeatThePreviousPixel)
{
    // 10 pixels: A, then run 1,1,1,9 repeats A nine times.
    const Loaded got = LoadHdr(MakeHdr("-Y 1 +X 10", Concat({Rgbe(128, 0, 0, 129), Rgbe(1, 1, 1, 9)})));
    ASSERT_EQ(got.hr, S_OK) << GetLastImageError();
    // Texel 0 is the stored pixel and texels 1 to 9 are its repeats. Were the marker decoded as a
    // colour, the file would hold two pixels for a width of ten.
    for (size_t x = 0; x < 10; ++x)
        EXPECT_EQ(Texel(got, x, 0)[0], 1.0f) << "x " << x;
}

TEST(HdrReader, HeaderProblemsAreRefusedWithReasons)
{
    // The expected codes keep apart files that are well formed but not handled, such as transposed
    // axes or a width of 999999, and files that cannot be parsed, such as a ten-digit size. A zero
    // dimension has a code of its own.
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        HRESULT expected;
    } cases[] = {
        {"XYZE pixels", MakeHdr("-Y 1 +X 1", Rgbe(1, 2, 3, 4), "32-bit_rle_xyze"), HRESULT_E_NOT_SUPPORTED},
        {"transposed", MakeHdr("+X 1 -Y 1", Rgbe(1, 2, 3, 4)), HRESULT_E_NOT_SUPPORTED},
        {"no magic",
         []
         {
             // MakeHdr writes the "#?" signature itself, so the file without one is put together
             // by hand.
             const std::string text = "RADIANCE\n\n-Y 1 +X 1\n";
             std::vector<uint8_t> f(text.begin(), text.end());
             f.insert(f.end(), {1, 2, 3, 4});
             return f;
         }(),
         HRESULT_E_INVALID_DATA},
        {"garbled resolution", MakeHdr("-Y one +X 1", Rgbe(1, 2, 3, 4)), HRESULT_E_INVALID_DATA},
        {"trailing resolution text", MakeHdr("-Y 1 +X 1 +Z 4", Rgbe(1, 2, 3, 4)), HRESULT_E_INVALID_DATA},
        {"zero height", MakeHdr("-Y 0 +X 1", {}), E_INVALIDARG},
        {"huge width", MakeHdr("-Y 1 +X 999999", Rgbe(1, 2, 3, 4)), HRESULT_E_NOT_SUPPORTED},
        {"ten-digit size", MakeHdr("-Y 1 +X 1000000000", Rgbe(1, 2, 3, 4)), HRESULT_E_INVALID_DATA},
    };
    for (const auto& c : cases)
    {
        const Loaded got = LoadHdr(c.file);
        EXPECT_EQ(got.hr, c.expected) << c.what << ": " << GetLastImageError();
        // A refusal must also leave a reason in GetLastImageError and no images in the result.
        EXPECT_FALSE(GetLastImageError().empty()) << c.what;
        EXPECT_EQ(got.image.GetImageCount(), 0u) << c.what;
    }
}
} // namespace
