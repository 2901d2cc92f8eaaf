/*
 * Checks how ScratchImage turns a shape into one pixel block and a table of images. Shape fills a
 * TexMetadata, Initialize accepts or refuses it, and the tests then compare GetImage lookups with
 * positions in GetImages. Array textures are ordered by item and then mip, volumes by mip and then
 * slice. A refused shape must leave the object empty.
 */
#include "image/ScratchImage.h"
#include "image/ImageErrors.h"

#include <gtest/gtest.h>

namespace
{
// The misc flags keep their defaults, so a test that wants a cubemap sets the flag itself.
TexMetadata Shape(TEX_DIMENSION dimension, size_t w, size_t h, size_t d, size_t items, size_t mips,
                  DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
{
    TexMetadata m;
    m.width = w;
    m.height = h;
    m.depth = d;
    m.arraySize = items;
    m.mipLevels = mips;
    m.format = format;
    m.dimension = dimension;
    return m;
}

TEST(ScratchImage, ArrayImagesAreItemMajorInOneZeroedBlock)
{
    ScratchImage image;
    ASSERT_EQ(image.Initialize(Shape(TEX_DIMENSION_TEXTURE2D, 8, 4, 1, 2, 3)), S_OK);
    ASSERT_EQ(image.GetImageCount(), 6u);
    const size_t widths[] = {8, 4, 2};
    const size_t heights[] = {4, 2, 1};
    size_t offset = 0;
    for (size_t item = 0; item < 2; ++item)
    {
        for (size_t mip = 0; mip < 3; ++mip)
        {
            const Image* img = image.GetImage(mip, item, 0);
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img, &image.GetImages()[item * 3 + mip]);
            EXPECT_EQ(img->width, widths[mip]);
            EXPECT_EQ(img->height, heights[mip]);
            EXPECT_EQ(img->rowPitch, widths[mip] * 4);
            EXPECT_EQ(img->pixels, image.GetPixels() + offset);
            // Images follow each other without padding. One item takes 128 + 32 + 8 = 168 bytes,
            // so the second starts at 168 and the block ends at 336.
            offset += img->slicePitch;
        }
    }
    EXPECT_EQ(image.GetPixelsSize(), offset);
    for (size_t i = 0; i < image.GetPixelsSize(); ++i)
        ASSERT_EQ(image.GetPixels()[i], 0) << "byte " << i;
    // One past the last mip, item and slice in turn; a lookup out of range gives null.
    EXPECT_EQ(image.GetImage(3, 0, 0), nullptr);
    EXPECT_EQ(image.GetImage(0, 2, 0), nullptr);
    EXPECT_EQ(image.GetImage(0, 0, 1), nullptr);
}

TEST(ScratchImage, VolumeImagesAreMipMajorWithShrinkingDepth)
{
    ScratchImage image;
    ASSERT_EQ(image.Initialize(Shape(TEX_DIMENSION_TEXTURE3D, 4, 4, 4, 1, 3)), S_OK);
    ASSERT_EQ(image.GetImageCount(), 4u + 2u + 1u);
    // Mip 0 has four slices at 0 to 3, so slice 1 of mip 1 is at 4 + 1 = 5.
    EXPECT_EQ(image.GetImage(1, 0, 1), &image.GetImages()[5]);
    EXPECT_EQ(image.GetImage(2, 0, 0), &image.GetImages()[6]);
    // Slice 2 exists in mip 0, but mip 1 is only two deep: the bound depends on the mip.
    EXPECT_EQ(image.GetImage(1, 0, 2), nullptr);
    EXPECT_EQ(image.GetImage(0, 1, 0), nullptr);
    EXPECT_EQ(image.GetImages()[6].width, 1u);
}

TEST(ScratchImage, InconsistentOrAbsurdShapesAreRefused)
{
    // Shapes that contradict themselves give E_INVALIDARG, such as 5 mips for 8x8, whose chain is
    // 8, 4, 2, 1. Well-formed shapes over a limit give HRESULT_E_NOT_SUPPORTED: 16384 x 16384 at
    // 16 bytes per texel is 4 GiB, although both sides are allowed.
    const struct
    {
        const char* what;
        TexMetadata shape;
        HRESULT expected;
    } cases[] = {
        {"mips beyond the chain", Shape(TEX_DIMENSION_TEXTURE2D, 8, 8, 1, 1, 5), E_INVALIDARG},
        {"zero width", Shape(TEX_DIMENSION_TEXTURE2D, 0, 8, 1, 1, 1), E_INVALIDARG},
        {"deep 2D", Shape(TEX_DIMENSION_TEXTURE2D, 8, 8, 2, 1, 1), E_INVALIDARG},
        {"tall 1D", Shape(TEX_DIMENSION_TEXTURE1D, 8, 2, 1, 1, 1), E_INVALIDARG},
        {"volume array", Shape(TEX_DIMENSION_TEXTURE3D, 8, 8, 8, 2, 1), E_INVALIDARG},
        {"side too long", Shape(TEX_DIMENSION_TEXTURE2D, 16385, 1, 1, 1, 1), HRESULT_E_NOT_SUPPORTED},
        {"volume too deep", Shape(TEX_DIMENSION_TEXTURE3D, 4, 4, 4096, 1, 1), HRESULT_E_NOT_SUPPORTED},
        {"array too long", Shape(TEX_DIMENSION_TEXTURE2D, 4, 4, 1, 4096, 1), HRESULT_E_NOT_SUPPORTED},
        {"too many bytes",
         Shape(TEX_DIMENSION_TEXTURE2D, 16384, 16384, 1, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT),
         HRESULT_E_NOT_SUPPORTED},
        {"no format", Shape(TEX_DIMENSION_TEXTURE2D, 4, 4, 1, 1, 1, DXGI_FORMAT_UNKNOWN),
         HRESULT_E_NOT_SUPPORTED},
        {"planar format", Shape(TEX_DIMENSION_TEXTURE2D, 4, 4, 1, 1, 1, DXGI_FORMAT_NV12),
         HRESULT_E_NOT_SUPPORTED},
        {"bad dimension", Shape(static_cast<TEX_DIMENSION>(1), 4, 4, 1, 1, 1), E_INVALIDARG},
    };
    for (const auto& c : cases)
    {
        ScratchImage image;
        EXPECT_EQ(image.Initialize(c.shape), c.expected) << c.what;
        EXPECT_EQ(image.GetImageCount(), 0u) << c.what;
        EXPECT_EQ(image.GetPixels(), nullptr) << c.what;
    }
    // Here the array size counts faces, unlike in a DDS DX10 header, and 7 is not a multiple of
    // six.
    TexMetadata cube = Shape(TEX_DIMENSION_TEXTURE2D, 4, 4, 1, 7, 1);
    cube.miscFlags = TEX_MISC_TEXTURECUBE;
    ScratchImage image;
    EXPECT_EQ(image.Initialize(cube), E_INVALIDARG);
}

TEST(ScratchImage, OverrideFormatKeepsTexelSize)
{
    ScratchImage image;
    ASSERT_EQ(image.Initialize2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1), S_OK);
    EXPECT_TRUE(image.OverrideFormat(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB));
    EXPECT_EQ(image.GetMetadata().format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ(image.GetImages()[0].format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    // 64-bit texels and compressed blocks would not fit the pitches already laid out for 32-bit
    // texels. A refusal must leave the earlier format in place.
    EXPECT_FALSE(image.OverrideFormat(DXGI_FORMAT_R16G16B16A16_FLOAT));
    EXPECT_FALSE(image.OverrideFormat(DXGI_FORMAT_BC3_UNORM));
    EXPECT_EQ(image.GetMetadata().format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
}

TEST(ScratchImage, MetadataHelpers)
{
    TexMetadata m = Shape(TEX_DIMENSION_TEXTURE2D, 4, 4, 1, 6, 1);
    EXPECT_FALSE(m.IsCubemap());
    m.miscFlags = TEX_MISC_TEXTURECUBE;
    EXPECT_TRUE(m.IsCubemap());
    m.SetAlphaMode(TEX_ALPHA_MODE_PREMULTIPLIED);
    EXPECT_TRUE(m.IsPMAlpha());
    m.SetAlphaMode(TEX_ALPHA_MODE_OPAQUE);
    EXPECT_FALSE(m.IsPMAlpha());
    EXPECT_EQ(m.GetAlphaMode(), TEX_ALPHA_MODE_OPAQUE);
    EXPECT_EQ(CountMips(256, 256, 1), 9u);
    // Sides halve rounding down until all are 1: 6x4, 3x2, 1x1. The longest side decides, so a
    // depth of 1024 alone gives 11 levels.
    EXPECT_EQ(CountMips(6, 4, 1), 3u);
    EXPECT_EQ(CountMips(1, 1, 1), 1u);
    EXPECT_EQ(CountMips(1, 1, 1024), 11u);
}
} // namespace
