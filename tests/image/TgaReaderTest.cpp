/*
 * Loads small TGA files built in memory and compares the decoded texels, format and alpha mode
 * with hand-written values. Header and MakeTga produce the file, LoadTga reads it, and Pixels
 * flattens the first image for comparison. The cases cover pixel depths, row and column order,
 * run-length packets and palettes. Kinds the reader does not take must be refused with a message
 * and no image.
 */
#include "image/ImageErrors.h"
#include "image/TgaReader.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/LoadedImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace
{
Loaded LoadTga(const std::vector<uint8_t>& file)
{
    return LoadWith(LoadFromTGAMemory, file, TGA_FLAGS_NONE);
}

// Call it after a successful load, since it reads the first image without checking that there is
// one. Rows are copied at their full pitch, so padding would show up as a mismatch with the
// expected bytes.
std::vector<uint8_t> Pixels(const Loaded& loaded)
{
    const Image& img = loaded.image.GetImages()[0];
    std::vector<uint8_t> rows;
    for (size_t y = 0; y < img.height; ++y)
        rows.insert(rows.end(), img.pixels + y * img.rowPitch, img.pixels + y * img.rowPitch + img.rowPitch);
    return rows;
}

// 3x2 images; file pixels are given in file order, expected texels top row first.
struct TgaCase
{
    const char* what;
    TgaHeader header;
    // The bytes after the header: plain pixels, or packets for the run-length types.
    std::vector<uint8_t> filePixels;
    DXGI_FORMAT format;
    std::vector<uint8_t> expected;
    TEX_ALPHA_MODE alpha;
};

// In the descriptor the low four bits count alpha bits, 0x10 means right to left and 0x20 means
// top row first. So 0x28 is top-down with 8 alpha bits, and 0x38 is the same mirrored.
TgaHeader Header(uint8_t type, uint8_t depth, uint8_t descriptor)
{
    TgaHeader h;
    h.type = type;
    h.depth = depth;
    h.width = 3;
    h.height = 2;
    h.descriptor = descriptor;
    return h;
}

TEST(TgaReader, PixelDepthsOrientationsAndRunLengthEncoding)
{
    // BGRA file pixels A..F; as RGBA: A=(3,2,1,4) B=(13,12,11,14) ... row-major in file order.
    const std::vector<uint8_t> bgra = {1,  2,  3,  4,  11, 12, 13, 14, 21, 22, 23, 24,
                                       31, 32, 33, 34, 41, 42, 43, 44, 51, 52, 53, 54};
    const std::vector<uint8_t> rgbaFileOrder = {3,  2,  1,  4,  13, 12, 11, 14, 23, 22, 21, 24,
                                                33, 32, 31, 34, 43, 42, 41, 44, 53, 52, 51, 54};
    // The second row of the file comes first; the order inside a row is unchanged.
    const std::vector<uint8_t> rgbaBottomUp = {33, 32, 31, 34, 43, 42, 41, 44, 53, 52, 51, 54,
                                               3,  2,  1,  4,  13, 12, 11, 14, 23, 22, 21, 24};
    // Rows stay where they are and each one is reversed.
    const std::vector<uint8_t> rgbaMirrored = {23, 22, 21, 24, 13, 12, 11, 14, 3,  2,  1,  4,
                                               53, 52, 51, 54, 43, 42, 41, 44, 33, 32, 31, 34};
    const std::vector<uint8_t> bgr = {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43, 51, 52, 53};
    const std::vector<uint8_t> rgbOpaque = {3,  2,  1,  255, 13, 12, 11, 255, 23, 22, 21, 255,
                                            33, 32, 31, 255, 43, 42, 41, 255, 53, 52, 51, 255};

    // Alpha is reported opaque when the file declares no alpha bits or when the alpha it stores is
    // zero everywhere; the texels are then filled in to match. For 15-bit pixels that means
    // setting the top bit: bytes 00 7c become 00 fc. In the grayscale run, 0x85 stands for 6
    // pixels, the whole 3x2 image.
    const TgaCase cases[] = {
        {"32-bit top-down", Header(2, 32, 0x28), bgra, DXGI_FORMAT_R8G8B8A8_UNORM, rgbaFileOrder,
         TEX_ALPHA_MODE_UNKNOWN},
        {"32-bit bottom-up", Header(2, 32, 0x08), bgra, DXGI_FORMAT_R8G8B8A8_UNORM, rgbaBottomUp,
         TEX_ALPHA_MODE_UNKNOWN},
        {"32-bit right-to-left", Header(2, 32, 0x38), bgra, DXGI_FORMAT_R8G8B8A8_UNORM, rgbaMirrored,
         TEX_ALPHA_MODE_UNKNOWN},
        {"32-bit without alpha bits is opaque", Header(2, 32, 0x20), bgra, DXGI_FORMAT_R8G8B8A8_UNORM,
         rgbOpaque, TEX_ALPHA_MODE_OPAQUE},
        {"24-bit", Header(2, 24, 0x20), bgr, DXGI_FORMAT_R8G8B8A8_UNORM, rgbOpaque, TEX_ALPHA_MODE_OPAQUE},
        // Runs and literals crossing the row boundary: run of 2 x A, literal B C D, run of 1 x E... as
        // 24-bit: [0x81 A] [0x02 B C D] [0x80 E]
        {"24-bit RLE across rows",
         Header(10, 24, 0x20),
         {0x81, 1, 2, 3, 0x02, 11, 12, 13, 21, 22, 23, 31, 32, 33, 0x80, 41, 42, 43},
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {3, 2, 1, 255, 3, 2, 1, 255, 13, 12, 11, 255, 23, 22, 21, 255, 33, 32, 31, 255, 43, 42, 41, 255},
         TEX_ALPHA_MODE_OPAQUE},
        {"8-bit grayscale bottom-up",
         Header(3, 8, 0x00),
         {1, 2, 3, 4, 5, 6},
         DXGI_FORMAT_R8_UNORM,
         {4, 5, 6, 1, 2, 3},
         TEX_ALPHA_MODE_UNKNOWN},
        {"8-bit grayscale RLE",
         Header(11, 8, 0x20),
         {0x85, 9},
         DXGI_FORMAT_R8_UNORM,
         {9, 9, 9, 9, 9, 9},
         TEX_ALPHA_MODE_UNKNOWN},
        {"16-bit with alpha bit",
         Header(2, 16, 0x21),
         {0x1f, 0x80, 0x00, 0x7c, 0xe0, 0x83, 1, 0, 2, 0, 3, 0},
         DXGI_FORMAT_B5G5R5A1_UNORM,
         {0x1f, 0x80, 0x00, 0x7c, 0xe0, 0x83, 1, 0, 2, 0, 3, 0},
         TEX_ALPHA_MODE_UNKNOWN},
        {"15-bit is opaque",
         Header(2, 15, 0x20),
         {0x1f, 0x00, 0x00, 0x7c, 0xe0, 0x03, 1, 0, 2, 0, 3, 0},
         DXGI_FORMAT_B5G5R5A1_UNORM,
         {0x1f, 0x80, 0x00, 0xfc, 0xe0, 0x83, 1, 0x80, 2, 0x80, 3, 0x80},
         TEX_ALPHA_MODE_OPAQUE},
        {"32-bit with alpha zero everywhere is opaque",
         Header(2, 32, 0x28),
         {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0},
         DXGI_FORMAT_R8G8B8A8_UNORM,
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255},
         TEX_ALPHA_MODE_OPAQUE},
    };
    for (const TgaCase& c : cases)
    {
        const Loaded got = LoadTga(MakeTga(c.header, c.filePixels));
        // Has to stop the test on failure, because Pixels below needs an image.
        ASSERT_EQ(got.hr, S_OK) << c.what << ": " << GetLastImageError();
        EXPECT_EQ(got.metadata.format, c.format) << c.what;
        EXPECT_EQ(got.metadata.width, 3u) << c.what;
        EXPECT_EQ(got.metadata.height, 2u) << c.what;
        EXPECT_EQ(got.metadata.mipLevels, 1u) << c.what;
        EXPECT_EQ(got.metadata.dimension, TEX_DIMENSION_TEXTURE2D) << c.what;
        EXPECT_EQ(got.metadata.GetAlphaMode(), c.alpha) << c.what;
        EXPECT_EQ(Pixels(got), c.expected) << c.what;
    }
}

TEST(TgaReader, ColourMappedImagesLookUpTheirPalette)
{
    TgaHeader h = Header(1, 8, 0x20);
    // A non-empty ID moves the palette further into the file, so the reader must skip it to find
    // the right colours.
    h.id = "an image id";
    h.colorMapType = 1;
    // The map starts at index 2 and holds two entries, so 2 and 3 are the valid indices. Index 2
    // is the BGR triple 10, 20, 30 and comes out as 30, 20, 10, 255.
    h.colorMapFirst = 2;
    h.colorMapLength = 2;
    h.colorMapEntryBits = 24;
    h.colorMap = {10, 20, 30, 40, 50, 60}; // BGR entries 2 and 3
    const Loaded raw = LoadTga(MakeTga(h, {2, 3, 2, 3, 3, 2}));
    ASSERT_EQ(raw.hr, S_OK) << GetLastImageError();
    EXPECT_EQ(raw.metadata.format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(Pixels(raw), (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255, 30, 20, 10, 255,
                                                 60, 50, 40, 255, 60, 50, 40, 255, 30, 20, 10, 255}));

    h.type = 9;
    const Loaded rle = LoadTga(MakeTga(h, {0x82, 3, 0x02, 2, 2, 2}));
    ASSERT_EQ(rle.hr, S_OK) << GetLastImageError();
    EXPECT_EQ(Pixels(rle)[0], 60);
    // Byte 12 is the red of the fourth pixel, at 4 bytes each. That is the first pixel after the
    // run of three, so it shows index 2 while byte 0 shows index 3.
    EXPECT_EQ(Pixels(rle)[12], 30);

    h.type = 1;
    // Index 4 is one past the last entry. The message is checked too, because other faults share
    // the same code.
    const Loaded outOfRange = LoadTga(MakeTga(h, {2, 3, 4, 3, 3, 2}));
    EXPECT_EQ(outOfRange.hr, HRESULT_E_INVALID_DATA);
    EXPECT_NE(GetLastImageError().find("colour map index"), std::string::npos) << GetLastImageError();
}

TEST(TgaReader, UnsupportedKindsAreNamed)
{
    const struct
    {
        const char* what;
        TgaHeader header;
    } cases[] = {
        {"16-bit grayscale", Header(3, 16, 0x20)},
        {"8-bit true colour", Header(2, 8, 0x20)},
        {"colour-mapped without a map", Header(1, 8, 0x20)},
        {"Huffman-compressed type 32", Header(32, 8, 0x20)},
        {"no image data type 0", Header(0, 8, 0x20)},
    };
    for (const auto& c : cases)
    {
        // 64 bytes are more than a 3x2 image needs at these depths, so a refusal cannot be put
        // down to missing data.
        const Loaded got = LoadTga(MakeTga(c.header, std::vector<uint8_t>(64, 1)));
        EXPECT_EQ(got.hr, HRESULT_E_NOT_SUPPORTED) << c.what;
        EXPECT_FALSE(GetLastImageError().empty()) << c.what;
        EXPECT_EQ(got.image.GetImageCount(), 0u) << c.what;
    }
}
} // namespace
