/*
 * Checks the loader for ordinary image files (PNG, BMP, JPEG) against pictures whose texels are
 * known. The fixture draws four coloured bars, SDL writes them to a temporary directory, and the
 * bytes are read back and passed to LoadFromWICMemory, so the expected values come from kBars and
 * not from stored files. Other inputs are made by editing those bytes: inserting a PNG chunk,
 * changing a declared size or cutting the file short. Refusals are checked by their exact HRESULT
 * in most cases and often by the text of GetLastImageError.
 */
#include "image/CodecReader.h"
#include "image/ImageErrors.h"
#include "tests/image/LoadedImage.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
Loaded Load(const std::vector<uint8_t>& file, WIC_FLAGS flags)
{
    // Through a lambda: the entry point's trailing default argument is lost on a function pointer.
    return LoadWith([](auto&&... args) { return LoadFromWICMemory(args...); }, file, flags);
}

// Gives an empty vector if the file can't be opened; the caller then sees the load fail.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns the source picture and a directory for the files saved from it. Both are made anew for each
// test.
class CodecReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from deleting each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("skyvale_image_codec_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // 16x8, four 4-pixel-wide solid bars (wide enough for JPEG to keep them recognisable),
        // alpha 255 except the last bar at 128.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        for (int y = 0; y < surface->h; ++y)
        {
            // Rows are stepped by pitch, since SDL may pad them beyond width * 4 bytes.
            auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w; ++x)
            {
                // Column 0-3 takes bar 0, 4-7 bar 1, and so on up to column 15 in bar 3. On a
                // little-endian machine ABGR8888 lies in memory as R, G, B, A, the order of kBars.
                const uint8_t* colour = kBars[x / 4];
                std::copy(colour, colour + 4, row + x * 4);
            }
        }
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when the assertion in SetUp failed; SDL_FreeSurface
        // ignores the null surface of that case.
        SDL_FreeSurface(surface);
        std::filesystem::remove_all(dir);
    }

    // Encodes whatever surface points at, with the encoder chosen by the extension, and returns
    // the file's bytes. An extension not listed leaves result at -1 and fails the check.
    std::vector<uint8_t> Saved(const char* name)
    {
        const std::filesystem::path path = dir / name;
        const std::string ext = path.extension().string();
        int result = -1;
        if (ext == ".png")
            result = IMG_SavePNG(surface, path.c_str());
        else if (ext == ".jpg")
            result = IMG_SaveJPG(surface, path.c_str(), 95);
        else if (ext == ".bmp")
            result = SDL_SaveBMP(surface, path.c_str());
        EXPECT_EQ(result, 0) << name << ": " << SDL_GetError();
        return ReadAll(path);
    }

    // The colour of each bar as R, G, B, A. The last one has four different values, so swapped
    // channels or a lost alpha show up.
    static constexpr uint8_t kBars[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 128}};
    std::filesystem::path dir;
    SDL_Surface* surface = nullptr;
};

// The CRC that ends a PNG chunk, computed bit by bit without a table. Empty input gives 0, the
// inverse of the start value.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffff;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Inserts a chunk right after IHDR.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> png, const char (&type)[5],
                               const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    // The length goes first, most significant byte first, and counts the data alone: 6 bytes of
    // data give 0, 0, 0, 6.
    for (int i = 3; i >= 0; --i)
        chunk.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    // Four characters, leaving out the literal's terminating zero.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the skip of 4 bytes.
    const uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
    for (int i = 3; i >= 0; --i)
        chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    // IHDR ends at byte 33: 8 of signature, 4 of length, 4 of type, 13 of data and 4 of CRC.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// An sRGB chunk, rendering intent 0.
std::vector<uint8_t> WithSRGBChunk(std::vector<uint8_t> png)
{
    return WithChunk(std::move(png), "sRGB", {0});
}

// Covers both channel orders. FORCE_RGB asks for R8G8B8A8; without it the format is B8G8R8A8 and
// the same bar is stored with red and blue exchanged.
TEST_F(CodecReader, LosslessFilesKeepEveryTexelInTheRequestedOrder)
{
    const struct
    {
        const char* name;
        WIC_FLAGS flags;
        DXGI_FORMAT format;
    } cases[] = {
        {"bars.png", WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"bars.png", WIC_FLAGS_NONE, DXGI_FORMAT_B8G8R8A8_UNORM},
        {"bars.bmp", WIC_FLAGS_FORCE_RGB, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const auto& c : cases)
    {
        const Loaded got = Load(Saved(c.name), c.flags);
        ASSERT_EQ(got.hr, S_OK) << c.name << ": " << GetLastImageError();
        EXPECT_EQ(got.metadata.format, c.format) << c.name;
        EXPECT_EQ(got.metadata.width, 16u);
        EXPECT_EQ(got.metadata.height, 8u);
        // For the last bar, {200, 100, 50, 128}, the RGB cases must hold 200, 100, 50, 128 and the
        // other one 50, 100, 200, 128.
        const bool rgb = c.format == DXGI_FORMAT_R8G8B8A8_UNORM;
        const Image& img = got.image.GetImages()[0];
        for (size_t y = 0; y < 8; ++y)
        {
            for (size_t x = 0; x < 16; ++x)
            {
                const uint8_t* texel = img.pixels + y * img.rowPitch + x * 4;
                const uint8_t* want = kBars[x / 4];
                ASSERT_EQ(texel[0], want[rgb ? 0 : 2]) << c.name << " at " << x << "," << y;
                ASSERT_EQ(texel[1], want[1]) << c.name << " at " << x << "," << y;
                ASSERT_EQ(texel[2], want[rgb ? 2 : 0]) << c.name << " at " << x << "," << y;
                ASSERT_EQ(texel[3], want[3]) << c.name << " at " << x << "," << y;
            }
        }
    }
}

// Colour PNGs without alpha: every texel opaque, and the one colour a tRNS chunk names (the first
// bar's red) transparent.
TEST_F(CodecReader, ColourPngWithoutAlphaIsOpaqueExceptItsTransparentColour)
{
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    ASSERT_NE(rgb, nullptr) << SDL_GetError();
    // Saved writes the member surface, so the alpha-free copy takes its place for one call.
    // Swapping back leaves the original for TearDown, and the copy is freed here.
    std::swap(surface, rgb);
    const std::vector<uint8_t> png = Saved("rgb.png");
    std::swap(surface, rgb);
    SDL_FreeSurface(rgb);
    // The tRNS data is three 16-bit samples, high byte first: 0, 255 is red 255, then green 0 and
    // blue 0, which is exactly the first bar's colour.
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
        uint8_t firstBarAlpha;
    } cases[] = {
        {"opaque", png, 255},
        {"red transparent", WithChunk(png, "tRNS", {0, 255, 0, 0, 0, 0}), 0},
    };
    for (const auto& c : cases)
    {
        const Loaded got = Load(c.file, WIC_FLAGS_FORCE_RGB);
        ASSERT_EQ(got.hr, S_OK) << c.name << ": " << GetLastImageError();
        const Image& img = got.image.GetImages()[0];
        for (size_t y = 0; y < 8; ++y)
        {
            for (size_t x = 0; x < 16; ++x)
            {
                const uint8_t* texel = img.pixels + y * img.rowPitch + x * 4;
                const uint8_t* want = kBars[x / 4];
                ASSERT_EQ(texel[0], want[0]) << c.name << " at " << x << "," << y;
                ASSERT_EQ(texel[1], want[1]) << c.name << " at " << x << "," << y;
                ASSERT_EQ(texel[2], want[2]) << c.name << " at " << x << "," << y;
                // The last bar is expected at 255 and not at its 128 in kBars, because the
                // conversion to RGB24 dropped the alpha.
                ASSERT_EQ(texel[3], x < 4 ? c.firstBarAlpha : 255) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(CodecReader, JpegDecodesCloseToItsSourceAndOpaque)
{
    const Loaded got = Load(Saved("bars.jpg"), WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB);
    ASSERT_EQ(got.hr, S_OK) << GetLastImageError();
    const Image& img = got.image.GetImages()[0];
    // The centre of each bar, away from the block edges where JPEG rings.
    for (size_t bar = 0; bar < 3; ++bar)
    {
        // Row 4 and the third column of the bar: for bar 1 that is x = 6, 24 bytes into the row.
        const uint8_t* texel = img.pixels + 4 * img.rowPitch + (bar * 4 + 2) * 4;
        // JPEG is lossy, so colours need only come within 40 of the source. It stores no alpha,
        // and the decoder has to fill in 255.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(texel[channel], kBars[bar][channel], 40) << "bar " << bar << " channel " << channel;
        EXPECT_EQ(texel[3], 255);
    }
}

// The chunk changes just the format's label, in either channel order, and IGNORE_SRGB suppresses
// that.
TEST_F(CodecReader, SRGBChunkMarksTheFormatUnlessIgnored)
{
    const std::vector<uint8_t> png = WithSRGBChunk(Saved("bars.png"));
    const struct
    {
        WIC_FLAGS flags;
        DXGI_FORMAT format;
    } cases[] = {
        {WIC_FLAGS_FORCE_RGB, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
        {WIC_FLAGS_NONE, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB},
        {WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const auto& c : cases)
    {
        const Loaded got = Load(png, c.flags);
        ASSERT_EQ(got.hr, S_OK) << GetLastImageError();
        EXPECT_EQ(got.metadata.format, c.format) << "flags " << c.flags;
    }
    // The counterpart: the same picture without the chunk must not be marked sRGB.
    EXPECT_EQ(Load(Saved("plain.png"), WIC_FLAGS_FORCE_RGB).metadata.format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

// Works through refusals: sizes over the limit, foreign or broken formats, and files cut short.
// Each must end in an error code, not in a huge allocation or a half-filled image.
TEST_F(CodecReader, HugeDeclaredSizesAndGarbageAreRefused)
{
    std::vector<uint8_t> png = Saved("bars.png");
    // IHDR width 100000: refused from the header, before any decoding.
    png[16] = 0;
    // Bytes 16-19 are the width, high byte first: 0x000186a0 = 65536 + 34304 + 160 = 100000. The
    // chunk's CRC is left as it was, so it no longer matches; the expected result is still the one
    // for size.
    png[17] = 0x01;
    png[18] = 0x86;
    png[19] = 0xa0;
    EXPECT_EQ(Load(png, WIC_FLAGS_FORCE_RGB).hr, HRESULT_E_NOT_SUPPORTED);
    EXPECT_NE(GetLastImageError().find("100000"), std::string::npos) << GetLastImageError();

    std::vector<uint8_t> bmp = Saved("bars.bmp");
    // A BMP stores its width low byte first in bytes 18-21, so changing the last of them turns 16
    // into a number above two billion.
    bmp[21] = 0x7f; // width 0x7f000010
    EXPECT_EQ(Load(bmp, WIC_FLAGS_NONE).hr, HRESULT_E_NOT_SUPPORTED);

    // Files written out by hand. In the GIF 0x60, 0xea reads low byte first as 0xea60 = 60000, and
    // in the first TIFF 0x70, 0x11, 1, 0 is 0x00011170 = 70000. The second TIFF puts its directory
    // at offset 256 in a file of 10 bytes.
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        HRESULT expected;
    } cases[] = {
        {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, HRESULT_E_NOT_SUPPORTED},
        // Formats SDL2_image could decode but textures never come in.
        {"PNM", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3}, HRESULT_E_NOT_SUPPORTED},
        {"PNG signature alone", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, HRESULT_E_INVALID_DATA},
        // A 1x1 logical screen whose first frame is 60000x2.
        {"GIF with a huge frame",
         {'G', 'I', 'F', '8',  '9',  'a', 1, 0, 1, 0, 0,    0, 0, 0x2c, 0,
          0,   0,   0,   0x60, 0xea, 2,   0, 0, 2, 2, 0x4c, 1, 0, 0x3b},
         HRESULT_E_NOT_SUPPORTED},
        // Little-endian TIFF, one directory of two LONG entries: width 70000, length 1.
        {"TIFF 70000 wide",
         {'I', 'I',  '*',  0, 8, 0, 0, 0, 2, 0, 0, 1, 4, 0, 1, 0, 0,
          0,   0x70, 0x11, 1, 0, 1, 1, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         HRESULT_E_NOT_SUPPORTED},
        {"TIFF directory past the end", {'M', 'M', 0, '*', 0, 0, 1, 0, 0, 0}, HRESULT_E_INVALID_DATA},
    };
    for (const auto& c : cases)
    {
        const Loaded got = Load(c.file, WIC_FLAGS_NONE);
        EXPECT_EQ(got.hr, c.expected) << c.what << ": " << GetLastImageError();
        EXPECT_FALSE(GetLastImageError().empty()) << c.what;
        EXPECT_EQ(got.image.GetImageCount(), 0u) << c.what;
    }

    // A DDS file has a reader of its own; the message must point there instead of calling the data
    // unknown.
    const std::vector<uint8_t> dds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
    EXPECT_EQ(Load(dds, WIC_FLAGS_NONE).hr, HRESULT_E_NOT_SUPPORTED);
    EXPECT_NE(GetLastImageError().find("DDS reader"), std::string::npos) << GetLastImageError();

    // Every cut of a PNG is refused, none after a long wait: a chunk may not claim more bytes
    // than the file holds.
    const std::vector<uint8_t> whole = Saved("bars.png");
    // Starts at length 0, so the empty file is covered too, and stops one byte short of the whole.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        EXPECT_TRUE(FAILED(Load(cut, WIC_FLAGS_NONE).hr)) << "cut to " << length;
    }
    std::vector<uint8_t> lying = whole;
    // Byte 33 is the high byte of that chunk's length. The claim must be compared with the bytes
    // left before anything is reserved or read.
    lying[33] = 0x7f; // the first chunk after IHDR claims about 2 GB
    EXPECT_EQ(Load(lying, WIC_FLAGS_NONE).hr, HRESULT_E_HANDLE_EOF);
}

TEST_F(CodecReader, FileVariantReadsByContentNotExtension)
{
    const std::vector<uint8_t> png = Saved("bars.png");
    const std::filesystem::path misnamed = dir / "bars.DDS";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the loader opens it.
    std::ofstream(misnamed, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    TexMetadata metadata;
    ScratchImage image;
    // The name says DDS and the content is PNG; success shows that the reader went by the content.
    EXPECT_EQ(LoadFromWICFile(misnamed.wstring().c_str(), WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB,
                              &metadata, image),
              S_OK)
        << GetLastImageError();
    EXPECT_EQ(metadata.width, 16u);
    EXPECT_EQ(LoadFromWICFile((dir / "none.png").wstring().c_str(), WIC_FLAGS_NONE, &metadata, image),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}
} // namespace
