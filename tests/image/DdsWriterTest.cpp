/*
 * Takes images through SaveToDDSMemory and back through LoadFromDDSMemory, all in memory, and
 * checks that the writer turns away shapes it doesn't handle. Each round trip fills an image with
 * numbered bytes, copies them into a second image that carries the alpha mode, saves that one and
 * compares what is loaded with it. The refusals start from images that were allocated
 * successfully, apart from one default-constructed image. ASSERT guards the steps that later lines
 * depend on, EXPECT the independent results.
 */
#include "image/DdsReader.h"
#include "image/DdsWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Every byte of the image numbered, so that a level or row written out of place shows.
void Number(ScratchImage& image)
{
    // The factor 7 is odd, so 256 bytes in a row all differ before the sequence repeats: bytes 0,
    // 1 and 2 hold 3, 10 and 17, and byte 37 wraps from 262 to 6.
    for (size_t i = 0; i < image.GetPixelsSize(); ++i)
    {
        image.GetPixels()[i] = static_cast<uint8_t>(i * 7 + 3);
    }
}

// What the writer makes, the reader takes back as it was: shape, format, alpha mode and every level's bytes.
TEST(DdsWriterTest, ReaderGetsBackWhatWasWritten)
{
    struct Case
    {
        DXGI_FORMAT format;
        size_t width, height, levels;
        TEX_ALPHA_MODE alpha;
    };
    // The 5x3 chain halves odd sizes rounding down, to 2x1 and 1x1. In the BC1 chain the 4x4, 2x2
    // and 1x1 levels still take one 8-byte block each, so its levels hold 32 + 8 + 8 + 8 = 56
    // bytes.
    for (const Case& c : {Case{DXGI_FORMAT_R8G8B8A8_UNORM, 16, 4, 5, TEX_ALPHA_MODE_UNKNOWN},
                          Case{DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 5, 3, 3, TEX_ALPHA_MODE_STRAIGHT},
                          Case{DXGI_FORMAT_R32G32B32A32_FLOAT, 4, 2, 1, TEX_ALPHA_MODE_OPAQUE},
                          Case{DXGI_FORMAT_BC1_UNORM, 8, 8, 4, TEX_ALPHA_MODE_UNKNOWN}})
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << "x" << c.height);
        ScratchImage written;
        ASSERT_EQ(written.Initialize2D(c.format, c.width, c.height, 1, c.levels), S_OK);
        Number(written);
        // Initialize2D is given no alpha mode, so the mode is set on a copy of the metadata and a
        // second image is allocated from that. The rest of the shape is unchanged, which lets one
        // memcpy carry over every level.
        TexMetadata shape = written.GetMetadata();
        shape.SetAlphaMode(c.alpha);
        ScratchImage labelled;
        ASSERT_EQ(labelled.Initialize(shape), S_OK);
        std::memcpy(labelled.GetPixels(), written.GetPixels(), written.GetPixelsSize());

        std::vector<uint8_t> bytes;
        ASSERT_EQ(SaveToDDSMemory(labelled, bytes), S_OK);
        TexMetadata metadata;
        ScratchImage read;
        ASSERT_EQ(LoadFromDDSMemory(bytes.data(), bytes.size(), DDS_FLAGS_NONE, &metadata, read), S_OK);
        EXPECT_EQ(metadata.format, c.format);
        EXPECT_EQ(metadata.width, c.width);
        EXPECT_EQ(metadata.height, c.height);
        EXPECT_EQ(metadata.mipLevels, c.levels);
        EXPECT_EQ(metadata.arraySize, 1u);
        EXPECT_EQ(metadata.dimension, TEX_DIMENSION_TEXTURE2D);
        EXPECT_EQ(metadata.GetAlphaMode(), c.alpha);
        // The sizes must agree before the comparison below, which reads that many bytes from both
        // images.
        ASSERT_EQ(read.GetPixelsSize(), labelled.GetPixelsSize());
        EXPECT_EQ(std::memcmp(read.GetPixels(), labelled.GetPixels(), labelled.GetPixelsSize()), 0);
        // Nothing beyond the header and the levels: a longer file would hide a truncated one.
        EXPECT_EQ(bytes.size(), 4 + 124 + 20 + labelled.GetPixelsSize());
    }
}

TEST(DdsWriterTest, OnlyOne2DItemIsWritten)
{
    struct Case
    {
        const char* name;
        TexMetadata metadata;
    };
    // Each of these shapes departs from a single 2D item in one respect: two array items, six cube
    // faces, a depth of 2, or the 1D dimension.
    TexMetadata array{4, 4, 1, 2, 1, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, TEX_DIMENSION_TEXTURE2D};
    TexMetadata cube{
        4, 4, 1, 6, 1, TEX_MISC_TEXTURECUBE, 0, DXGI_FORMAT_R8G8B8A8_UNORM, TEX_DIMENSION_TEXTURE2D};
    TexMetadata volume{4, 4, 2, 1, 1, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, TEX_DIMENSION_TEXTURE3D};
    TexMetadata line{4, 1, 1, 1, 1, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, TEX_DIMENSION_TEXTURE1D};
    for (const Case& c : {Case{"array", array}, Case{"cube", cube}, Case{"volume", volume}, Case{"1D", line}})
    {
        SCOPED_TRACE(c.name);
        ScratchImage image;
        // Allocation has to succeed here, so that the E_INVALIDARG below comes from the writer and
        // not from a shape the image itself rejected.
        ASSERT_EQ(image.Initialize(c.metadata), S_OK);
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(SaveToDDSMemory(image, bytes), E_INVALIDARG);
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(SaveToDDSMemory(ScratchImage(), bytes), E_INVALIDARG) << "an empty image";
}

} // namespace
