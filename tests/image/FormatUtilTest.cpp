// Through the umbrella header, so that it keeps compiling on its own.
#include "image/DirectXTex.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Bits per texel of every DXGI_FORMAT value, grouped by the value ranges of the enumeration; any
// value not listed (gaps, the sampler-feedback formats) has no texel size.
std::map<int, size_t> ExpectedBits()
{
    std::map<int, size_t> bits;
    const auto set = [&bits](int first, int last, size_t value)
    {
        for (int f = first; f <= last; ++f)
            bits[f] = value;
    };
    set(1, 4, 128);    // R32G32B32A32
    set(5, 8, 96);     // R32G32B32
    set(9, 22, 64);    // R16G16B16A16, R32G32, R32G8X24 family
    set(23, 47, 32);   // R10G10B10A2 .. X24_TYPELESS_G8_UINT
    set(48, 59, 16);   // R8G8, R16
    set(60, 65, 8);    // R8, A8
    set(66, 66, 1);    // R1_UNORM
    set(67, 69, 32);   // R9G9B9E5, R8G8_B8G8, G8R8_G8B8
    set(70, 72, 4);    // BC1
    set(73, 78, 8);    // BC2, BC3
    set(79, 81, 4);    // BC4
    set(82, 84, 8);    // BC5
    set(85, 86, 16);   // B5G6R5, B5G5R5A1
    set(87, 93, 32);   // B8G8R8A8 / X8 family, R10G10B10_XR_BIAS_A2
    set(94, 99, 8);    // BC6H, BC7
    set(100, 101, 32); // AYUV, Y410
    set(102, 102, 64); // Y416
    set(103, 103, 12); // NV12
    set(104, 105, 24); // P010, P016
    set(106, 106, 12); // 420_OPAQUE
    set(107, 107, 32); // YUY2
    set(108, 109, 64); // Y210, Y216
    set(110, 110, 12); // NV11
    set(111, 113, 8);  // AI44, IA44, P8
    set(114, 115, 16); // A8P8, B4G4R4A4
    set(130, 131, 16); // P208, V208
    set(132, 132, 24); // V408
    return bits;
}

TEST(FormatUtil, BitsPerPixelCoversEveryFormatValue)
{
    const std::map<int, size_t> expected = ExpectedBits();
    for (int f = 0; f <= 200; ++f)
    {
        const auto found = expected.find(f);
        const size_t want = found == expected.end() ? 0 : found->second;
        EXPECT_EQ(BitsPerPixel(static_cast<DXGI_FORMAT>(f)), want) << "format " << f;
    }
    EXPECT_EQ(BitsPerPixel(DXGI_FORMAT_SAMPLER_FEEDBACK_MIN_MIP_OPAQUE), 0u);
    EXPECT_EQ(BitsPerPixel(DXGI_FORMAT_FORCE_UINT), 0u);
}

TEST(FormatUtil, MakeSRGBMapsOnlyUnormColourFormatsWithAnSRGBForm)
{
    const std::map<DXGI_FORMAT, DXGI_FORMAT> mapped = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
        {DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB},
        {DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB},
        {DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB},
        {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB},
        {DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM_SRGB},
        {DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB},
    };
    for (int f = 0; f <= 200; ++f)
    {
        const auto fmt = static_cast<DXGI_FORMAT>(f);
        const auto found = mapped.find(fmt);
        const DXGI_FORMAT want = found == mapped.end() ? fmt : found->second;
        EXPECT_EQ(MakeSRGB(fmt), want) << "format " << f;
        EXPECT_EQ(IsSRGB(MakeSRGB(fmt)), found != mapped.end() || IsSRGB(fmt)) << "format " << f;
        EXPECT_EQ(BitsPerPixel(MakeSRGB(fmt)), BitsPerPixel(fmt)) << "format " << f;
    }
}

// The mip generator decodes and re-encodes exactly these formats; any other one it treats as linear.
TEST(FormatUtil, IsSRGBExactlyForTheSevenSRGBFormats)
{
    const std::set<int> srgb = {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_BC1_UNORM_SRGB,
                                DXGI_FORMAT_BC2_UNORM_SRGB,      DXGI_FORMAT_BC3_UNORM_SRGB,
                                DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, DXGI_FORMAT_B8G8R8X8_UNORM_SRGB,
                                DXGI_FORMAT_BC7_UNORM_SRGB};
    for (int f = 0; f <= 255; ++f)
    {
        EXPECT_EQ(IsSRGB(static_cast<DXGI_FORMAT>(f)), srgb.contains(f)) << "format " << f;
    }
}

TEST(FormatUtil, IsCompressedExactlyForTheBlockFormats)
{
    for (int f = 0; f <= 200; ++f)
    {
        const bool block = (f >= 70 && f <= 84) || (f >= 94 && f <= 99); // BC1-BC5, BC6H-BC7
        EXPECT_EQ(IsCompressed(static_cast<DXGI_FORMAT>(f)), block) << "format " << f;
    }
}

struct PitchCase
{
    DXGI_FORMAT format;
    size_t width, height;
    size_t rowPitch, slicePitch;
};

TEST(FormatUtil, ComputePitchForPlainBlockAndPackedFormats)
{
    const PitchCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 3, 2, 12, 24},
        {DXGI_FORMAT_R32G32B32A32_FLOAT, 5, 1, 80, 80},
        {DXGI_FORMAT_R32G32B32_FLOAT, 3, 3, 36, 108},
        {DXGI_FORMAT_R8_UNORM, 7, 3, 7, 21},
        {DXGI_FORMAT_R1_UNORM, 9, 2, 2, 4},
        {DXGI_FORMAT_BC1_UNORM, 1, 1, 8, 8},   // one whole block for a 1x1 level
        {DXGI_FORMAT_BC1_UNORM, 5, 5, 16, 32}, // 2x2 blocks
        {DXGI_FORMAT_BC4_SNORM, 8, 4, 16, 16},
        {DXGI_FORMAT_BC3_UNORM, 4, 4, 16, 16},
        {DXGI_FORMAT_BC7_UNORM_SRGB, 12, 9, 48, 144},
        {DXGI_FORMAT_BC6H_UF16, 2, 2, 16, 16},
        {DXGI_FORMAT_YUY2, 3, 2, 8, 16}, // two texels per 32-bit element
        {DXGI_FORMAT_R8G8_B8G8_UNORM, 4, 1, 8, 8},
        {DXGI_FORMAT_Y210, 3, 1, 16, 16}, // two texels per 64-bit element
    };
    for (const PitchCase& c : cases)
    {
        size_t row = 0;
        size_t slice = 0;
        ASSERT_EQ(ComputePitch(c.format, c.width, c.height, row, slice), S_OK) << "format " << c.format;
        EXPECT_EQ(row, c.rowPitch) << "format " << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(slice, c.slicePitch) << "format " << c.format << " " << c.width << "x" << c.height;
    }
}

TEST(FormatUtil, ComputePitchRefusesFormatsWithoutLayoutAndOverflow)
{
    size_t row = 0;
    size_t slice = 0;
    EXPECT_EQ(ComputePitch(DXGI_FORMAT_UNKNOWN, 4, 4, row, slice), E_INVALIDARG);
    EXPECT_EQ(ComputePitch(DXGI_FORMAT_NV12, 4, 4, row, slice), E_INVALIDARG);
    EXPECT_EQ(ComputePitch(static_cast<DXGI_FORMAT>(120), 4, 4, row, slice), E_INVALIDARG);
    EXPECT_EQ(ComputePitch(DXGI_FORMAT_R32G32B32A32_FLOAT, size_t(1) << 40, 1, row, slice),
              HRESULT_E_ARITHMETIC_OVERFLOW);
}
} // namespace
