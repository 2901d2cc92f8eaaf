// Crafted malformed files for every reader, and a replay of the inputs kept under
// tests/data/image/replay (fuzzer findings and seeds): each must fail with a named reason, or
// succeed with a whole image, and never read outside its input (the sanitizer build checks that).
#include "image/DdsReader.h"
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "image/TgaReader.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/fuzz/ReadPromise.h"
#include "tests/support/ReplayTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
using Reader = std::function<HRESULT(const std::vector<uint8_t>&, TexMetadata*, ScratchImage&)>;

// Passes the same flag as the DDS fuzzer, so a replayed finding takes the path it took there.
HRESULT ReadDds(const std::vector<uint8_t>& f, TexMetadata* metadata, ScratchImage& image)
{
    return LoadFromDDSMemory(f.data(), f.size(), DDS_FLAGS_FORCE_RGB, metadata, image);
}

HRESULT ReadTga(const std::vector<uint8_t>& f, TexMetadata* metadata, ScratchImage& image)
{
    return LoadFromTGAMemory(f.data(), f.size(), TGA_FLAGS_NONE, metadata, image);
}

HRESULT ReadHdr(const std::vector<uint8_t>& f, TexMetadata* metadata, ScratchImage& image)
{
    return LoadFromHDRMemory(f.data(), f.size(), metadata, image);
}

struct BadFile
{
    const char* what;
    std::vector<uint8_t> file;
    HRESULT expected;
};

// Starts from an image that already holds pixels, because an empty one would pass the last two
// checks even if the reader left its output untouched.
void ExpectRefused(const Reader& read, const BadFile& c)
{
    ScratchImage image;
    ASSERT_EQ(image.Initialize2D(DXGI_FORMAT_R8_UNORM, 2, 2, 1, 1), S_OK);
    EXPECT_EQ(read(c.file, nullptr, image), c.expected) << c.what << ": " << GetLastImageError();
    EXPECT_FALSE(GetLastImageError().empty()) << c.what;
    EXPECT_EQ(image.GetImageCount(), 0u) << c.what << ": a failed read leaves no image behind";
    EXPECT_EQ(image.GetPixels(), nullptr) << c.what;
}

// Every strict prefix of a valid file is a truncated file.
void ExpectEveryPrefixRefused(const Reader& read, const std::vector<uint8_t>& whole, const char* what)
{
    ScratchImage image;
    // The whole file has to load first; otherwise the prefixes could fail for a reason unrelated
    // to their length. The image it leaves also gives the first cut something to clear.
    ASSERT_EQ(read(whole, nullptr, image), S_OK) << what << ": " << GetLastImageError();
    for (size_t length = 0; length < whole.size(); ++length)
    {
        // A copy of the exact length lets the sanitizer notice a read past the cut; a shorter size
        // over the whole buffer would hide it behind valid memory.
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + length);
        EXPECT_TRUE(FAILED(read(prefix, nullptr, image))) << what << " cut to " << length << " bytes";
        EXPECT_EQ(image.GetImageCount(), 0u);
    }
}

std::vector<uint8_t> Dds(DdsHeader h, size_t payload)
{
    return MakeDds(h, Pattern(payload));
}

DdsHeader Dx10(uint32_t format, uint32_t arraySize = 1)
{
    DdsHeader h;
    h.dx10 = true;
    h.dxgiFormat = format;
    h.arraySize = arraySize;
    return h;
}

DdsHeader Dxt1(uint32_t width, uint32_t height, uint32_t mips = 0)
{
    DdsHeader h;
    h.fourCC = FourCC("DXT1");
    h.width = width;
    h.height = height;
    h.mipCount = mips;
    return h;
}

// Writes four bytes in little-endian order, the order of DDS fields; offset + 3 must lie inside
// the file. For example, 0x20534443 at offset 0 gives 43 44 53 20, "CDS " where "DDS " belongs.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return file;
}

TEST(MalformedInput, DdsLiesAndTruncationsAreRefused)
{
    const std::vector<uint8_t> valid = Dds(Dxt1(8, 8), 32);
    DdsHeader volume;
    volume.pfFlags = kDdpfLuminance;
    volume.bits = 8;
    volume.masks[0] = 0xff;
    volume.caps2 = kDdsCaps2Volume;
    DdsHeader deepVolume = volume;
    deepVolume.depth = 5000;
    DdsHeader partialCube = Dxt1(4, 4);
    // The cubemap flag with the +X face bit alone; the other five face bits are missing.
    partialCube.caps2 = 0x200 | 0x400;
    DdsHeader oddMasks;
    oddMasks.pfFlags = kDdpfRgb;
    oddMasks.bits = 32;
    oddMasks.masks[0] = 0x00ff00ff;
    // The DX10 array size counts cubes, so 400 of them are 2400 faces, more than the 2048 array
    // slices Direct3D 11 allows.
    DdsHeader cubes = Dx10(DXGI_FORMAT_BC1_UNORM, 400);
    cubes.miscFlag = 0x4;
    DdsHeader dimension7 = Dx10(DXGI_FORMAT_R8_UNORM);
    dimension7.resourceDimension = 7;
    DdsHeader tall1D = Dx10(DXGI_FORMAT_R8_UNORM);
    tall1D.resourceDimension = 2;
    DdsHeader volumeArray = Dx10(DXGI_FORMAT_R8_UNORM, 2);
    volumeArray.resourceDimension = 4;
    volumeArray.depth = 2;
    // The sides are within the accepted limit, so it is the missing data that gets reported: 16384
    // x 16384 x 4 bytes is 1 GiB.
    DdsHeader bigRgba = Dx10(DXGI_FORMAT_R8G8B8A8_UNORM);
    bigRgba.width = 16384;
    bigRgba.height = 16384;
    DdsHeader badAlpha = Dx10(DXGI_FORMAT_R8_UNORM);
    // The alpha mode sits in the low three bits; 6 fits there, but the defined modes end at 4.
    badAlpha.miscFlags2 = 6;

    // The expected code tells why a file is refused. HRESULT_E_HANDLE_EOF means the data ran out:
    // four mips of an 8x8 DXT1 need 32 + 8 + 8 + 8 = 56 bytes and the case has 48. Broken fields
    // give HRESULT_E_INVALID_DATA, and kinds or sizes the reader doesn't take give
    // HRESULT_E_NOT_SUPPORTED.
    const BadFile cases[] = {
        {"empty", {}, HRESULT_E_HANDLE_EOF},
        {"half a header", std::vector<uint8_t>(valid.begin(), valid.begin() + 70), HRESULT_E_HANDLE_EOF},
        {"wrong magic", Patched(valid, 0, 0x20534443), HRESULT_E_INVALID_DATA},
        {"header size 100", Patched(valid, 4, 100), HRESULT_E_INVALID_DATA},
        {"pixel format size 0", Patched(valid, 76, 0), HRESULT_E_INVALID_DATA},
        {"data cut short", Dds(Dxt1(8, 8), 31), HRESULT_E_HANDLE_EOF},
        {"missing mip levels", Dds(Dxt1(8, 8, 4), 32 + 8 + 8), HRESULT_E_HANDLE_EOF},
        {"mip count beyond the chain", Dds(Dxt1(4, 4, 10), 1000), E_INVALIDARG},
        {"width 2^32-1", Dds(Dxt1(0xffffffff, 4), 64), HRESULT_E_NOT_SUPPORTED},
        {"zero height", Dds(Dxt1(4, 0), 64), E_INVALIDARG},
        {"1 GiB declared, 64 bytes present", Dds(bigRgba, 64), HRESULT_E_HANDLE_EOF},
        {"array of 2^32-1", Dds(Dx10(DXGI_FORMAT_R8_UNORM, 0xffffffff), 64), HRESULT_E_NOT_SUPPORTED},
        {"array of 2048 with one item's data", Dds(Dx10(DXGI_FORMAT_R8_UNORM, 2048), 16),
         HRESULT_E_HANDLE_EOF},
        {"array size 0", Dds(Dx10(DXGI_FORMAT_R8_UNORM, 0), 16), HRESULT_E_INVALID_DATA},
        {"400 cubes", Dds(cubes, 64), HRESULT_E_NOT_SUPPORTED},
        {"format UNKNOWN", Dds(Dx10(DXGI_FORMAT_UNKNOWN), 64), HRESULT_E_NOT_SUPPORTED},
        {"format 500", Dds(Dx10(500), 64), HRESULT_E_NOT_SUPPORTED},
        {"planar NV12", Dds(Dx10(DXGI_FORMAT_NV12), 64), HRESULT_E_NOT_SUPPORTED},
        {"dimension 7", Dds(dimension7, 64), HRESULT_E_INVALID_DATA},
        {"1D texture 4 high", Dds(tall1D, 64), HRESULT_E_INVALID_DATA},
        {"volume array", Dds(volumeArray, 64), HRESULT_E_NOT_SUPPORTED},
        {"alpha mode 6", Dds(badAlpha, 64), HRESULT_E_INVALID_DATA},
        {"ends inside the DX10 header",
         []
         {
             std::vector<uint8_t> f = MakeDds(Dx10(DXGI_FORMAT_R8_UNORM), {});
             // With no payload the DX10 header is the tail of the file, so dropping 5 of its 20
             // bytes ends the file inside it.
             f.resize(f.size() - 5);
             return f;
         }(),
         HRESULT_E_HANDLE_EOF},
        {"volume of depth 0", Dds(volume, 64), HRESULT_E_INVALID_DATA},
        {"volume of depth 5000", Dds(deepVolume, 64), HRESULT_E_NOT_SUPPORTED},
        {"cube with one face", Dds(partialCube, 64), HRESULT_E_NOT_SUPPORTED},
        {"unknown masks", Dds(oddMasks, 64), HRESULT_E_NOT_SUPPORTED},
        {"unknown FourCC", Patched(valid, 84, FourCC("XYZW")), HRESULT_E_NOT_SUPPORTED},
    };
    for (const BadFile& c : cases)
        ExpectRefused(ReadDds, c);

    // DXT1 levels smaller than 4x4 still take a whole 8-byte block, hence the three 8s after the
    // 32.
    ExpectEveryPrefixRefused(ReadDds, Dds(Dxt1(8, 8, 4), 32 + 8 + 8 + 8), "DXT1 mip chain");
    // DXGI has no 24-bit format, so these pixels are widened while reading, and a cut must be
    // caught on that path as well.
    DdsHeader bgr24;
    bgr24.pfFlags = kDdpfRgb;
    bgr24.bits = 24;
    bgr24.masks[0] = 0xff0000;
    bgr24.masks[1] = 0xff00;
    bgr24.masks[2] = 0xff;
    ExpectEveryPrefixRefused(ReadDds, Dds(bgr24, 48), "converted 24-bit");

    ScratchImage image;
    // A null pointer or unaccepted flags are the caller's mistake, hence E_INVALIDARG. The second
    // call uses the valid file, which leaves the flags as the reason.
    EXPECT_EQ(LoadFromDDSMemory(nullptr, 200, DDS_FLAGS_NONE, nullptr, image), E_INVALIDARG);
    EXPECT_EQ(LoadFromDDSMemory(valid.data(), valid.size(), static_cast<DDS_FLAGS>(0x3), nullptr, image),
              E_INVALIDARG);
}

TgaHeader Tga(uint8_t type, uint8_t depth, uint16_t w, uint16_t h)
{
    TgaHeader t;
    t.type = type;
    t.depth = depth;
    t.width = w;
    t.height = h;
    t.descriptor = 0x20;
    return t;
}

TEST(MalformedInput, TgaLiesAndTruncationsAreRefused)
{
    TgaHeader longId = Tga(2, 24, 2, 2);
    longId.id = "x";
    std::vector<uint8_t> idPastEnd = MakeTga(longId, {});
    // Byte 0 is the length of the image ID; it now claims 200 bytes where one follows.
    idPastEnd[0] = 200;
    TgaHeader mapped = Tga(1, 8, 2, 2);
    mapped.colorMapType = 1;
    mapped.colorMapLength = 1000;
    mapped.colorMapEntryBits = 24;
    TgaHeader oddMap = mapped;
    // One entry fits in the payload, so the entry size is what remains to refuse.
    oddMap.colorMapLength = 1;
    oddMap.colorMapEntryBits = 8;
    TgaHeader mapType7 = Tga(2, 24, 2, 2);
    mapType7.colorMapType = 7;

    // An RLE packet byte holds the pixel count minus one, with the top bit set for a run. In "RLE
    // ends early" three 0x83 packets give 12 of 16 pixels. In "RLE run past the image" 0x8e gives
    // 15 and 0x81 two more, one too many; the zeros after it keep the file from ending first.
    const BadFile cases[] = {
        {"empty", {}, HRESULT_E_HANDLE_EOF},
        {"17 bytes", std::vector<uint8_t>(17, 2), HRESULT_E_HANDLE_EOF},
        {"zero width", MakeTga(Tga(2, 24, 0, 4), Pattern(48)), HRESULT_E_INVALID_DATA},
        {"65535 square", MakeTga(Tga(2, 32, 65535, 65535), Pattern(64)), HRESULT_E_NOT_SUPPORTED},
        {"raw pixels cut short", MakeTga(Tga(2, 24, 4, 4), Pattern(47)), HRESULT_E_HANDLE_EOF},
        {"16384 square RLE from 64 bytes", MakeTga(Tga(10, 32, 16384, 16384), Pattern(64)),
         HRESULT_E_HANDLE_EOF},
        {"RLE packet cut short", MakeTga(Tga(10, 24, 4, 4), {0x83, 1, 2, 3, 0x0b, 1, 2, 3, 4, 5}),
         HRESULT_E_HANDLE_EOF},
        {"RLE ends early", MakeTga(Tga(11, 8, 4, 4), {0x83, 1, 0x83, 2, 0x83, 3}), HRESULT_E_HANDLE_EOF},
        {"RLE run past the image", MakeTga(Tga(11, 8, 4, 4), {0x8e, 1, 0x81, 2, 0, 0, 0, 0}),
         HRESULT_E_INVALID_DATA},
        {"image ID past the end", idPastEnd, HRESULT_E_HANDLE_EOF},
        {"colour map past the end", MakeTga(mapped, Pattern(30)), HRESULT_E_HANDLE_EOF},
        {"8-bit colour map entries", MakeTga(oddMap, Pattern(30)), HRESULT_E_NOT_SUPPORTED},
        {"colour map type 7", MakeTga(mapType7, Pattern(12)), HRESULT_E_INVALID_DATA},
        {"32-bit indices",
         MakeTga(
             []
             {
                 TgaHeader t = Tga(1, 32, 2, 2);
                 t.colorMapType = 1;
                 return t;
             }(),
             Pattern(16)),
         HRESULT_E_NOT_SUPPORTED},
    };
    for (const BadFile& c : cases)
        ExpectRefused(ReadTga, c);

    // Run 0x84 covers 5 pixels and literal 0x09 the other 10 of the 5x3 image, so the cuts fall in
    // the header, on packet bytes, and inside both kinds of pixel data.
    ExpectEveryPrefixRefused(
        ReadTga,
        MakeTga(Tga(10, 32, 5, 3), {0x84, 1,  2,  3,  4,  0x09, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                    11,   12, 13, 14, 15, 16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                    27,   28, 29, 30, 31, 32,   33, 34, 35, 36, 37, 38, 39, 40}),
        "32-bit RLE");
    ExpectEveryPrefixRefused(ReadTga, MakeTga(Tga(3, 8, 5, 3), Pattern(15)), "raw grayscale");

    ScratchImage image;
    const std::vector<uint8_t> ok = MakeTga(Tga(3, 8, 1, 1), {7});
    EXPECT_EQ(LoadFromTGAMemory(ok.data(), ok.size(), static_cast<TGA_FLAGS>(1), nullptr, image),
              E_INVALIDARG);
}

// Writes the text exactly as given, for files whose header itself is broken.
std::vector<uint8_t> Text(const std::string& text, std::vector<uint8_t> tail = {})
{
    std::vector<uint8_t> f(text.begin(), text.end());
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}

TEST(MalformedInput, HdrLiesAndTruncationsAreRefused)
{
    const std::vector<uint8_t> width8 = {2, 2, 0, 8};
    // An RLE scanline opens with 2, 2 and its width in two bytes; a count above 128 is a run of
    // count - 128, so 128 + 9 overruns a width of 8. In the older scheme a pixel 1, 1, 1, n
    // repeats the one before it n times, and a second such pixel in a row counts n << 8: 1 + 2 +
    // 512 pixels overrun 300. Unlike the other readers, an empty file is expected to be
    // HRESULT_E_INVALID_DATA.
    const BadFile cases[] = {
        {"empty", {}, HRESULT_E_INVALID_DATA},
        {"header never ends", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), HRESULT_E_HANDLE_EOF},
        {"no resolution line", Text("#?RADIANCE\n\n-Y 1 +X 1"), HRESULT_E_HANDLE_EOF},
        {"fewer bytes than scanlines", MakeHdr("-Y 16384 +X 16", Pattern(64)), HRESULT_E_HANDLE_EOF},
        {"flat scanline cut short", MakeHdr("-Y 1 +X 4", Pattern(15, 10)), HRESULT_E_HANDLE_EOF},
        {"RLE count 0", MakeHdr("-Y 1 +X 8", {2, 2, 0, 8, 0, 1}), HRESULT_E_INVALID_DATA},
        {"RLE run past the scanline", MakeHdr("-Y 1 +X 8", {2, 2, 0, 8, 128 + 9, 1}), HRESULT_E_INVALID_DATA},
        {"RLE literal past the scanline", MakeHdr("-Y 1 +X 8", {2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         HRESULT_E_INVALID_DATA},
        {"RLE scanline of another width", MakeHdr("-Y 1 +X 8", {2, 2, 0, 9, 128 + 9, 1}),
         HRESULT_E_INVALID_DATA},
        {"RLE literal cut short", MakeHdr("-Y 1 +X 8", {2, 2, 0, 8, 8, 1, 2, 3}), HRESULT_E_HANDLE_EOF},
        {"RLE second scanline missing",
         MakeHdr("-Y 2 +X 8", {2, 2, 0, 8, 136, 1, 136, 2, 136, 3, 136, 4, 2, 2, 0, 8}),
         HRESULT_E_HANDLE_EOF},
        {"repeat with nothing to repeat", MakeHdr("-Y 1 +X 4", {1, 1, 1, 3, 5, 5, 5, 5}),
         HRESULT_E_INVALID_DATA},
        {"repeat past the scanline", MakeHdr("-Y 1 +X 4", {9, 9, 9, 9, 1, 1, 1, 200}),
         HRESULT_E_INVALID_DATA},
        {"repeat shifted past the scanline", MakeHdr("-Y 1 +X 300", {9, 9, 9, 9, 1, 1, 1, 2, 1, 1, 1, 2}),
         HRESULT_E_INVALID_DATA},
    };
    for (const BadFile& c : cases)
        ExpectRefused(ReadHdr, c);

    std::vector<uint8_t> rgbe;
    // Red changes every five pixels, green and exponent stay constant and blue never repeats,
    // which gives the encoder both runs and literals to produce.
    for (uint8_t i = 0; i < 40; ++i)
        rgbe.insert(rgbe.end(), {static_cast<uint8_t>(i / 5), 7, static_cast<uint8_t>(i), 130});
    ExpectEveryPrefixRefused(ReadHdr, MakeHdr("-Y 1 +X 40", EncodeHdrRleScanline(rgbe)), "RLE scanline");
}

// Files under tests/data/image/replay/<dds|tga|hdr>/: whatever they hold, the reader must keep the
// promise the fuzzers check.
TEST(MalformedInput, ReplayKeptInputs)
{
    const std::filesystem::path root = std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "image" / "replay";
    const std::pair<const char*, Reader> readers[] = {{"dds", ReadDds}, {"tga", ReadTga}, {"hdr", ReadHdr}};
    for (const auto& [folder, read] : readers)
    {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        ReplayKeptInputs(root / folder,
                         [read = read](const std::vector<uint8_t>& bytes)
                         {
                             // Fresh outputs for each input, so that nothing left by an earlier
                             // file can influence the verdict.
                             TexMetadata metadata;
                             ScratchImage image;
                             const HRESULT hr = read(bytes, &metadata, image);
                             return BrokenReadPromise(hr, metadata, image);
                         });
    }
}
} // namespace
