/*
 * Checks the DDS loader on files assembled in memory: a test fills a DdsHeader, MakeDds joins it
 * to pixel data from Pattern, and Load runs LoadFromDDSMemory on the result. Since the data is a
 * known byte sequence, a comparison shows both that the right bytes were taken and that they
 * landed in the right image. The tests go from the pixel formats of old and DX10 headers to the
 * layout of mips, arrays, cubes and volumes, and end with loading from disk.
 */
#include "image/DdsReader.h"
#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/LoadedImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
// DDS_FLAGS_NONE by default, which asks for the file's own channel order; tests of the red and
// blue exchange pass DDS_FLAGS_FORCE_RGB.
Loaded Load(const std::vector<uint8_t>& file, DDS_FLAGS flags = DDS_FLAGS_NONE)
{
    return LoadWith(LoadFromDDSMemory, file, flags);
}

// The bytes of one image, slicePitch of them. Any row padding would be included, so comparing with
// tightly packed file data also proves that there is none.
std::vector<uint8_t> Bytes(const Image& image)
{
    return std::vector<uint8_t>(image.pixels, image.pixels + image.slicePitch);
}

// Legacy headers: pixel-format flags and masks to the DXGI format, with what the first 4x1 row's
// leading texel becomes from the file bytes 0, 1, 2, 3, ...
struct LegacyCase
{
    const char* what;
    // The header's pixel-format fields. For four-character formats bits is 0, and the texel size
    // has to come from the DXGI format.
    uint32_t pfFlags, fourCC, bits;
    // In the order red, green, blue, alpha, as they are copied into the header. Luminance formats
    // use the red slot.
    uint32_t masks[4];
    DDS_FLAGS flags;
    DXGI_FORMAT format;
    // As long as the texel or the part of a block worth checking; just that many bytes are
    // compared.
    std::vector<uint8_t> firstTexel;
    // OPAQUE where the reader had to fill in alpha itself, PREMULTIPLIED for DXT2 and DXT4,
    // UNKNOWN in the remaining cases.
    TEX_ALPHA_MODE alpha;
};

// One pass per row of the table: build a 4x4 file with that pixel format, load it, then check the
// format, the alpha mode and the first texel. Unchanged bytes mean that the layout was taken over
// as it is; different ones show a conversion.
TEST(DdsReader, LegacyPixelFormatsMapToDxgiFormats)
{
    // Where the target has an alpha channel that the file lacks, it is filled. X1R5G5B5 reads the
    // bytes 0, 1 as 0x0100, and setting the top bit gives 0x8100, stored as 0, 0x81; X4R4G4B4 sets
    // four bits, 0xf100, stored as 0, 0xf1. A plain BGRX8 keeps its spare byte 3 because its
    // target format has no alpha, but forced to RGB it gets 255. DXT2 and DXT3 share BC2, and DXT4
    // and DXT5 share BC3; only the alpha mode tells them apart. The DXT5 row passes FORCE_RGB to
    // show that block data is left alone.
    const LegacyCase cases[] = {
        {"RGBA8",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         32,
         {0xff, 0xff00, 0xff0000, 0xff000000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BGRA8",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         32,
         {0xff0000, 0xff00, 0xff, 0xff000000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B8G8R8A8_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BGRA8 forced to RGB",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         32,
         {0xff0000, 0xff00, 0xff, 0xff000000},
         DDS_FLAGS_FORCE_RGB,
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {2, 1, 0, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BGRX8",
         kDdpfRgb,
         0,
         32,
         {0xff0000, 0xff00, 0xff, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B8G8R8X8_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BGRX8 forced to RGB",
         kDdpfRgb,
         0,
         32,
         {0xff0000, 0xff00, 0xff, 0},
         DDS_FLAGS_FORCE_RGB,
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {2, 1, 0, 255},
         TEX_ALPHA_MODE_OPAQUE},
        {"RGBX8",
         kDdpfRgb,
         0,
         32,
         {0xff, 0xff00, 0xff0000, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {0, 1, 2, 255},
         TEX_ALPHA_MODE_OPAQUE},
        {"BGR8 24-bit",
         kDdpfRgb,
         0,
         24,
         {0xff0000, 0xff00, 0xff, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {2, 1, 0, 255},
         TEX_ALPHA_MODE_OPAQUE},
        {"A2B10G10R10",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         32,
         {0x3ff, 0xffc00, 0x3ff00000, 0xc0000000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R10G10B10A2_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        // 0x03020100: red 0x030 moves to the low ten bits, blue 0x100 to bits 20-29, green stays.
        {"A2R10G10B10",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         32,
         {0x3ff00000, 0xffc00, 0x3ff, 0xc0000000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R10G10B10A2_UNORM,
         {0x30, 0x00, 0x02, 0x10},
         TEX_ALPHA_MODE_UNKNOWN},
        {"G16R16",
         kDdpfRgb,
         0,
         32,
         {0xffff, 0xffff0000, 0, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R16G16_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"R32F by masks",
         kDdpfRgb,
         0,
         32,
         {0xffffffff, 0, 0, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R32_FLOAT,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"R5G6B5",
         kDdpfRgb,
         0,
         16,
         {0xf800, 0x7e0, 0x1f, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B5G6R5_UNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"A1R5G5B5",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         16,
         {0x7c00, 0x3e0, 0x1f, 0x8000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B5G5R5A1_UNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"X1R5G5B5",
         kDdpfRgb,
         0,
         16,
         {0x7c00, 0x3e0, 0x1f, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B5G5R5A1_UNORM,
         {0, 0x81},
         TEX_ALPHA_MODE_OPAQUE},
        {"A4R4G4B4",
         kDdpfRgb | kDdpfAlphaPixels,
         0,
         16,
         {0xf00, 0xf0, 0xf, 0xf000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B4G4R4A4_UNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"X4R4G4B4",
         kDdpfRgb,
         0,
         16,
         {0xf00, 0xf0, 0xf, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_B4G4R4A4_UNORM,
         {0, 0xf1},
         TEX_ALPHA_MODE_OPAQUE},
        {"L8",
         kDdpfLuminance,
         0,
         8,
         {0xff, 0, 0, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8_UNORM,
         {0},
         TEX_ALPHA_MODE_UNKNOWN},
        {"L16",
         kDdpfLuminance,
         0,
         16,
         {0xffff, 0, 0, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R16_UNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"A8L8",
         kDdpfLuminance | kDdpfAlphaPixels,
         0,
         16,
         {0xff, 0, 0, 0xff00},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8_UNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"A8",
         kDdpfAlpha,
         0,
         8,
         {0, 0, 0, 0xff},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_A8_UNORM,
         {0},
         TEX_ALPHA_MODE_UNKNOWN},
        {"V8U8",
         kDdpfBumpDuDv,
         0,
         16,
         {0xff, 0xff00, 0, 0},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8_SNORM,
         {0, 1},
         TEX_ALPHA_MODE_UNKNOWN},
        {"Q8W8V8U8",
         kDdpfBumpDuDv,
         0,
         32,
         {0xff, 0xff00, 0xff0000, 0xff000000},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R8G8B8A8_SNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"DXT1",
         kDdpfFourCc,
         FourCC("DXT1"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC1_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"DXT2",
         kDdpfFourCc,
         FourCC("DXT2"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC2_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_PREMULTIPLIED},
        {"DXT3",
         kDdpfFourCc,
         FourCC("DXT3"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC2_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"DXT4",
         kDdpfFourCc,
         FourCC("DXT4"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC3_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_PREMULTIPLIED},
        {"DXT5",
         kDdpfFourCc,
         FourCC("DXT5"),
         0,
         {},
         DDS_FLAGS_FORCE_RGB,
         DXGI_FORMAT_BC3_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"ATI1",
         kDdpfFourCc,
         FourCC("ATI1"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC4_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BC4S",
         kDdpfFourCc,
         FourCC("BC4S"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC4_SNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"ATI2",
         kDdpfFourCc,
         FourCC("ATI2"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC5_UNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"BC5S",
         kDdpfFourCc,
         FourCC("BC5S"),
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_BC5_SNORM,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"A16B16G16R16F (113)",
         kDdpfFourCc,
         113,
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R16G16B16A16_FLOAT,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"R32F (114)",
         kDdpfFourCc,
         114,
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R32_FLOAT,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"A32B32G32R32F (116)",
         kDdpfFourCc,
         116,
         0,
         {},
         DDS_FLAGS_NONE,
         DXGI_FORMAT_R32G32B32A32_FLOAT,
         {0, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
    };
    for (const LegacyCase& c : cases)
    {
        // A new header for each case, so that no mask or flag is carried over from the previous
        // one.
        DdsHeader h;
        h.width = 4;
        h.height = 4;
        h.pfFlags = c.pfFlags;
        h.fourCC = c.fourCC;
        h.bits = c.bits;
        for (int i = 0; i < 4; ++i)
            h.masks[i] = c.masks[i];
        // Enough bytes for the file's own texel size; the reader must use exactly the first ones.
        const size_t fileBits = c.bits ? c.bits : BitsPerPixel(c.format);
        // 16 texels at the file's size: the 24-bit case needs 48 bytes although its image takes
        // 64, and DXT1 at 4 bits needs 8, one block. That is why the header's bit count goes
        // before the result format's.
        const Loaded got = Load(MakeDds(h, Pattern(16 * fileBits / 8)), c.flags);
        ASSERT_EQ(got.hr, S_OK) << c.what << ": " << GetLastImageError();
        EXPECT_EQ(got.metadata.format, c.format) << c.what;
        EXPECT_EQ(got.metadata.GetAlphaMode(), c.alpha) << c.what;
        // The metadata handed back and the metadata kept in the image are separate results and
        // have to agree after a conversion.
        EXPECT_EQ(got.image.GetMetadata().format, c.format) << c.what;
        const std::vector<uint8_t> pixels = Bytes(got.image.GetImages()[0]);
        // Reads from the start of the top row; later texels are covered by the swizzle test.
        const std::vector<uint8_t> first(pixels.begin(), pixels.begin() + c.firstTexel.size());
        EXPECT_EQ(first, c.firstTexel) << c.what;
    }
}

// The table above looks at one texel; here all six of a 3x2 image are followed, so a loop that
// stops early or loses its place at the row's end is noticed.
TEST(DdsReader, ForceRgbSwizzlesEveryTexelOfABgraImage)
{
    DdsHeader h;
    h.width = 3;
    h.height = 2;
    h.pfFlags = kDdpfRgb | kDdpfAlphaPixels;
    h.bits = 32;
    // Masks in the order red, green, blue, alpha. Red in 0xff0000 is the third byte of a texel in
    // memory, which makes the file BGRA.
    const uint32_t bgra[4] = {0xff0000, 0xff00, 0xff, 0xff000000};
    std::copy(bgra, bgra + 4, h.masks);
    const std::vector<uint8_t> data = Pattern(3 * 2 * 4, 10);
    // The same bytes are loaded twice, and the plain load serves as the control: it must return
    // them untouched.
    const Loaded plain = Load(MakeDds(h, data));
    const Loaded forced = Load(MakeDds(h, data), DDS_FLAGS_FORCE_RGB);
    ASSERT_EQ(plain.hr, S_OK);
    ASSERT_EQ(forced.hr, S_OK);
    EXPECT_EQ(Bytes(plain.image.GetImages()[0]), data);
    const std::vector<uint8_t> swizzled = Bytes(forced.image.GetImages()[0]);
    // Texel 1 covers bytes 4-7: the result's byte 4 comes from data byte 6 and its byte 6 from
    // data byte 4, while 5 and 7 stay.
    for (size_t t = 0; t < 6; ++t)
    {
        EXPECT_EQ(swizzled[t * 4 + 0], data[t * 4 + 2]) << "texel " << t;
        EXPECT_EQ(swizzled[t * 4 + 1], data[t * 4 + 1]) << "texel " << t;
        EXPECT_EQ(swizzled[t * 4 + 2], data[t * 4 + 0]) << "texel " << t;
        EXPECT_EQ(swizzled[t * 4 + 3], data[t * 4 + 3]) << "texel " << t;
    }
}

// A DX10 header names its format outright, so nothing has to be derived from masks and nothing may
// be converted. The list includes typeless, sRGB and block formats, each of which must come back
// as exactly the format that was asked for.
TEST(DdsReader, Dx10FormatsAreKeptWithTheirBytes)
{
    const DXGI_FORMAT formats[] = {
        DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_TYPELESS,
        DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, DXGI_FORMAT_B8G8R8A8_TYPELESS,
        DXGI_FORMAT_R32_FLOAT,      DXGI_FORMAT_R16G16B16A16_FLOAT,  DXGI_FORMAT_R32G32B32A32_FLOAT,
        DXGI_FORMAT_R8_UNORM,       DXGI_FORMAT_R8G8_UNORM,          DXGI_FORMAT_BC1_UNORM,
        DXGI_FORMAT_BC1_UNORM_SRGB, DXGI_FORMAT_BC2_UNORM,           DXGI_FORMAT_BC2_UNORM_SRGB,
        DXGI_FORMAT_BC3_UNORM,      DXGI_FORMAT_BC3_UNORM_SRGB,      DXGI_FORMAT_BC4_UNORM,
        DXGI_FORMAT_BC5_SNORM,      DXGI_FORMAT_BC6H_UF16,           DXGI_FORMAT_BC7_UNORM,
        DXGI_FORMAT_BC7_UNORM_SRGB, DXGI_FORMAT_R32G32B32_FLOAT,     DXGI_FORMAT_R9G9B9E5_SHAREDEXP,
    };
    for (const DXGI_FORMAT format : formats)
    {
        DdsHeader h;
        h.dx10 = true;
        h.dxgiFormat = format;
        h.width = 8;
        h.height = 4;
        size_t row = 0;
        size_t slice = 0;
        // Gives the bytes of one 8x4 image, so the file has exactly the data it needs. BC1 comes
        // to two blocks, 16 bytes, and R32G32B32A32_FLOAT to 8 * 4 * 16 = 512.
        ASSERT_EQ(ComputePitch(format, 8, 4, row, slice), S_OK);
        const std::vector<uint8_t> data = Pattern(slice);
        // FORCE_RGB leaves explicit DX10 formats alone.
        const Loaded got = Load(MakeDds(h, data), DDS_FLAGS_FORCE_RGB);
        // An assertion and not an expectation, because the checks below read an image that a
        // failed load does not have.
        ASSERT_EQ(got.hr, S_OK) << "format " << format << ": " << GetLastImageError();
        EXPECT_EQ(got.metadata.format, format);
        EXPECT_EQ(got.metadata.dimension, TEX_DIMENSION_TEXTURE2D);
        EXPECT_EQ(got.metadata.mipLevels, 1u);
        EXPECT_EQ(got.metadata.arraySize, 1u);
        EXPECT_FALSE(got.metadata.IsCubemap());
        // Guards the access to the first image two lines of checks later.
        ASSERT_EQ(got.image.GetImageCount(), 1u);
        EXPECT_EQ(Bytes(got.image.GetImages()[0]), data) << "format " << format;
    }
}

// Follows a running offset through the file. Levels lie one behind the other from largest to
// smallest, so a wrong size for one level would shift the bytes of all that come after it.
TEST(DdsReader, MipChainOfABlockFormatKeepsEachLevelsBytes)
{
    DdsHeader h;
    h.fourCC = FourCC("DXT1");
    h.width = 16;
    h.height = 8;
    h.mipCount = 5; // 16x8, 8x4, 4x2, 2x1, 1x1: 8, 2, 1, 1, 1 blocks of 8 bytes
    // Block counts round up: 4x2 fills half a 4x4 block and still takes all 8 bytes, as do 2x1 and
    // 1x1. The sum is 64 + 16 + 8 + 8 + 8 = 104, the length of the data below.
    const size_t levelBytes[] = {64, 16, 8, 8, 8};
    const std::vector<uint8_t> data = Pattern(104);
    const Loaded got = Load(MakeDds(h, data));
    ASSERT_EQ(got.hr, S_OK) << GetLastImageError();
    EXPECT_EQ(got.metadata.mipLevels, 5u);
    ASSERT_EQ(got.image.GetImageCount(), 5u);
    size_t offset = 0;
    for (size_t mip = 0; mip < 5; ++mip)
    {
        // The arguments are mip level, array item and depth slice.
        const Image& img = *got.image.GetImage(mip, 0, 0);
        // Each side is halved per level but stops at 1: the height is 8, 4, 2, 1, and then 8 >> 4
        // = 0 is raised to 1.
        EXPECT_EQ(img.width, std::max<size_t>(1, 16u >> mip));
        EXPECT_EQ(img.height, std::max<size_t>(1, 8u >> mip));
        ASSERT_EQ(img.slicePitch, levelBytes[mip]) << "mip " << mip;
        EXPECT_EQ(Bytes(img),
                  std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + levelBytes[mip]))
            << "mip " << mip;
        offset += levelBytes[mip];
    }
}

// Checks how a header's counts turn into images. An array has one image per item and mip, a cube
// adds a factor of six, and a volume has one per depth slice, with the number of slices halved at
// each mip.
TEST(DdsReader, ArraysCubesVolumesAndOneDimensionalTextures)
{
    const struct
    {
        const char* what;
        // Built by a lambda called on the spot, so that a case sets only what differs from
        // DdsHeader's defaults. The byte counts below rely on the default width and height being
        // 4.
        DdsHeader header;
        // The exact size of the pixel data. The first case has 3 items of 16 + 4 bytes, 60 in all;
        // the loop compares this with the size of the loaded image.
        size_t dataBytes;
        TEX_DIMENSION dimension;
        // The values expected after loading, not those in the header: for cubes arraySize counts
        // faces.
        size_t arraySize, depth, images;
        bool cube;
    } cases[] = {
        {"DX10 2D array of 3 with 2 mips",
         []
         {
             DdsHeader h;
             h.dx10 = true;
             h.dxgiFormat = DXGI_FORMAT_R8_UNORM;
             h.arraySize = 3;
             h.mipCount = 2;
             return h;
         }(),
         3 * (16 + 4), TEX_DIMENSION_TEXTURE2D, 3, 1, 6, false},
        {"legacy cube map",
         []
         {
             DdsHeader h;
             h.pfFlags = kDdpfLuminance;
             h.bits = 8;
             h.masks[0] = 0xff;
             // A legacy header has no array size, so the six faces follow from these flags alone.
             h.caps2 = kDdsCaps2CubemapAllFaces;
             return h;
         }(),
         6 * 16, TEX_DIMENSION_TEXTURE2D, 6, 1, 6, true},
        {"DX10 array of 2 cubes",
         []
         {
             DdsHeader h;
             h.dx10 = true;
             h.dxgiFormat = DXGI_FORMAT_BC7_UNORM;
             h.miscFlag = 0x4;
             // Counts cubes here; the loader reports 2 * 6 = 12 items, each a 4x4 BC7 block of 16
             // bytes.
             h.arraySize = 2;
             return h;
         }(),
         12 * 16, TEX_DIMENSION_TEXTURE2D, 12, 1, 12, true},
        {"legacy volume 4x4x4 with 3 mips",
         []
         {
             DdsHeader h;
             h.pfFlags = kDdpfLuminance;
             h.bits = 8;
             h.masks[0] = 0xff;
             h.caps2 = kDdsCaps2Volume;
             h.depth = 4;
             // The depth shrinks along with the sides: 4x4x4, 2x2x2, 1x1x1 are 64 + 8 + 1 bytes in
             // 4 + 2 + 1 = 7 images.
             h.mipCount = 3;
             return h;
         }(),
         64 + 8 + 1, TEX_DIMENSION_TEXTURE3D, 1, 4, 7, false},
        {"DX10 volume",
         []
         {
             DdsHeader h;
             h.dx10 = true;
             h.dxgiFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
             // In the DX10 header this value means a 3D texture, and depth is then counted in
             // slices.
             h.resourceDimension = 4;
             h.depth = 2;
             return h;
         }(),
         2 * 16 * 8, TEX_DIMENSION_TEXTURE3D, 1, 2, 2, false},
        {"DX10 1D array",
         []
         {
             DdsHeader h;
             h.dx10 = true;
             h.dxgiFormat = DXGI_FORMAT_R32_FLOAT;
             h.resourceDimension = 2;
             h.width = 8;
             h.height = 1;
             h.arraySize = 2;
             // Widths 8, 4, 2, 1 at 4 bytes per texel make 60 bytes per item; two items give 120
             // bytes and 2 * 4 = 8 images.
             h.mipCount = 4;
             return h;
         }(),
         2 * 4 * (8 + 4 + 2 + 1), TEX_DIMENSION_TEXTURE1D, 2, 1, 8, false},
    };
    for (const auto& c : cases)
    {
        // The file holds this much data and no more, so a reader that expects too many bytes fails
        // on a short file.
        const std::vector<uint8_t> data = Pattern(c.dataBytes);
        const Loaded got = Load(MakeDds(c.header, data));
        ASSERT_EQ(got.hr, S_OK) << c.what << ": " << GetLastImageError();
        EXPECT_EQ(got.metadata.dimension, c.dimension) << c.what;
        EXPECT_EQ(got.metadata.arraySize, c.arraySize) << c.what;
        EXPECT_EQ(got.metadata.depth, c.depth) << c.what;
        EXPECT_EQ(got.metadata.IsCubemap(), c.cube) << c.what;
        ASSERT_EQ(got.image.GetImageCount(), c.images) << c.what;
        // The images, in order, hold the file's data in order and nothing else.
        ASSERT_EQ(got.image.GetPixelsSize(), data.size()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(got.image.GetPixels(), got.image.GetPixels() + data.size()), data)
            << c.what;
    }
}

// Tells the two possible orders apart: all mips of item 0 and then those of item 1, as DDS stores
// them, or level by level across the items. A pattern byte equals its offset here, so a single
// pixel shows where its level begins.
TEST(DdsReader, ArrayItemsFollowEachOthersMipChains)
{
    DdsHeader h;
    h.dx10 = true;
    h.dxgiFormat = DXGI_FORMAT_R8_UNORM;
    h.arraySize = 2;
    h.mipCount = 3;
    // Each item is 16 + 4 + 1 = 21 bytes, and the two together take 42.
    const Loaded got = Load(MakeDds(h, Pattern(2 * (16 + 4 + 1))));
    ASSERT_EQ(got.hr, S_OK);
    // Item 1's top level starts right after item 0's 1x1 level, at byte 21.
    EXPECT_EQ(got.image.GetImage(0, 1, 0)->pixels[0], 21);
    // Item 0's last level follows its 4x4 and 2x2 levels, so it starts at 16 + 4 = 20.
    EXPECT_EQ(got.image.GetImage(2, 0, 0)->pixels[0], 20);
    EXPECT_EQ(got.image.GetImage(2, 0, 0)->width, 1u);
}

// The loader takes a wide name while the file is created through a path. The accented letter makes
// a wrong conversion between the two visible, because the file would not be found.
TEST(DdsReader, FileVariantReadsWideNamesAndReportsMissingFiles)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "skyvale_image_dds_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "t\u00e9xture.dds";
    DdsHeader h;
    h.fourCC = FourCC("DXT5");
    // One 4x4 DXT5 block is 16 bytes, the least data such a file can have.
    const std::vector<uint8_t> file = MakeDds(h, Pattern(16));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Writing through a null stream would crash, so the test ends here if the file can't be
    // created.
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    TexMetadata metadata;
    ScratchImage image;
    // The same name as above, this time as a wide string, the way a caller would pass it.
    const std::wstring wide = L"t\u00e9xture.dds";
    EXPECT_EQ(LoadFromDDSFile((dir.wstring() + L"/" + wide).c_str(), DDS_FLAGS_FORCE_RGB, &metadata, image),
              S_OK)
        << GetLastImageError();
    EXPECT_EQ(metadata.format, DXGI_FORMAT_BC3_UNORM);
    EXPECT_EQ(image.GetImageCount(), 1u);

    // The same metadata and image objects are used again on purpose, with the first picture still
    // in them.
    EXPECT_EQ(LoadFromDDSFile((dir.wstring() + L"/missing.dds").c_str(), DDS_FLAGS_NONE, &metadata, image),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The message has to name the file, since the error code doesn't say which one was missing.
    EXPECT_NE(GetLastImageError().find("missing.dds"), std::string::npos) << GetLastImageError();
    // The image held one picture before this call. A failed load must leave it empty, so that a
    // caller can't mistake old content for the new file's.
    EXPECT_EQ(image.GetImageCount(), 0u);
    std::filesystem::remove_all(dir);
}
} // namespace
