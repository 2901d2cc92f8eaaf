// Writes a small seed corpus for the fuzzers: one valid file per shape each reader knows.
// Usage: image_fuzz_seeds <output folder>  (creates dds/, tga/ and hdr/ inside it)
#include "tests/image/ImageFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
// Creates missing folders first, as a stream does not. Binary mode keeps newline bytes unchanged
// on Windows, and the temporary stream is flushed and closed at the end of the statement.
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The size keeps its default, so payloads below are for 4x4 texels, such as 48 bytes at 24 bits.
DdsHeader Legacy(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    DdsHeader h;
    h.pfFlags = flags;
    h.bits = bits;
    h.masks[0] = r;
    h.masks[1] = g;
    h.masks[2] = b;
    h.masks[3] = a;
    return h;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];

    DdsHeader dxt1;
    dxt1.fourCC = FourCC("DXT1");
    dxt1.width = 8;
    dxt1.height = 8;
    dxt1.mipCount = 4;
    Write(out / "dds" / "dxt1_mips.dds", MakeDds(dxt1, Pattern(56)));
    Write(out / "dds" / "bgra.dds",
          MakeDds(Legacy(kDdpfRgb | kDdpfAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000), Pattern(64)));
    Write(out / "dds" / "bgr24.dds", MakeDds(Legacy(kDdpfRgb, 24, 0xff0000, 0xff00, 0xff, 0), Pattern(48)));
    Write(out / "dds" / "x1r5g5b5.dds", MakeDds(Legacy(kDdpfRgb, 16, 0x7c00, 0x3e0, 0x1f, 0), Pattern(32)));
    DdsHeader cube = Legacy(kDdpfLuminance, 8, 0xff, 0, 0, 0);
    cube.caps2 = kDdsCaps2CubemapAllFaces;
    // Six faces of 16 one-byte texels make 96.
    Write(out / "dds" / "cube_l8.dds", MakeDds(cube, Pattern(96)));
    DdsHeader volume = Legacy(kDdpfLuminance, 8, 0xff, 0, 0, 0);
    volume.caps2 = kDdsCaps2Volume;
    volume.depth = 4;
    volume.mipCount = 3;
    // Depth shrinks with the mips: 4x4x4, 2x2x2 and 1x1x1 take 64 + 8 + 1 = 73 bytes.
    Write(out / "dds" / "volume.dds", MakeDds(volume, Pattern(73)));
    DdsHeader bc7 = DdsHeader{};
    bc7.dx10 = true;
    bc7.dxgiFormat = 98;
    // Two cubes are 12 faces, each a single 16-byte BC7 block.
    bc7.arraySize = 2;
    bc7.miscFlag = 0x4;
    Write(out / "dds" / "bc7_cubes.dds", MakeDds(bc7, Pattern(12 * 16)));
    DdsHeader oneD;
    oneD.dx10 = true;
    oneD.dxgiFormat = 41;
    oneD.resourceDimension = 2;
    oneD.width = 8;
    oneD.height = 1;
    oneD.mipCount = 4;
    // Widths 8, 4, 2 and 1 add up to 15 texels of 4 bytes.
    Write(out / "dds" / "r32f_1d.dds", MakeDds(oneD, Pattern(60)));

    // One header is changed step by step from here on, so each seed inherits what earlier ones
    // set; moving a block changes the files after it.
    TgaHeader tga;
    tga.width = 5;
    tga.height = 3;
    Write(out / "tga" / "raw32.tga", MakeTga(tga, Pattern(60)));
    tga.type = 10;
    // A run of 5 and a run of 10 fill the 15 pixels; the second crosses a row boundary.
    Write(out / "tga" / "rle32.tga", MakeTga(tga, {0x84, 1, 2, 3, 4, 0x89, 5, 6, 7, 8}));
    tga.type = 10;
    tga.depth = 24;
    tga.descriptor = 0x10;
    Write(out / "tga" / "rle24_mirrored.tga",
          MakeTga(tga, {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x89, 9, 8, 7}));
    tga.type = 3;
    tga.depth = 8;
    tga.descriptor = 0;
    Write(out / "tga" / "gray8.tga", MakeTga(tga, Pattern(15)));
    tga.type = 2;
    tga.depth = 16;
    tga.descriptor = 0x21;
    Write(out / "tga" / "bgr555.tga", MakeTga(tga, Pattern(30)));
    // Keeps the 5x3 size and the descriptor from the seed before. The packet 0x8e, 1 paints all 15
    // pixels with palette entry 1.
    TgaHeader mapped = tga;
    mapped.type = 9;
    mapped.depth = 8;
    mapped.id = "seed";
    mapped.colorMapType = 1;
    mapped.colorMapLength = 2;
    mapped.colorMapEntryBits = 32;
    mapped.colorMap = {1, 2, 3, 4, 5, 6, 7, 8};
    Write(out / "tga" / "mapped_rle.tga", MakeTga(mapped, {0x8e, 1}));

    std::vector<uint8_t> flat;
    for (uint8_t i = 0; i < 12; ++i)
        flat.insert(flat.end(), {static_cast<uint8_t>(i * 20), 64, 32, 129});
    // Scanlines shorter than 8 pixels cannot use the newer RLE, so width 4 is stored flat.
    Write(out / "hdr" / "flat.hdr", MakeHdr("-Y 3 +X 4", flat));
    // One pixel and a repeat of 9 make up the 10, with both axes flipped.
    Write(out / "hdr" / "old_runs.hdr", MakeHdr("+Y 1 -X 10", {128, 0, 0, 129, 1, 1, 1, 9}));
    std::vector<uint8_t> rle;
    for (size_t y = 0; y < 2; ++y)
    {
        std::vector<uint8_t> line;
        // Ten equal reds and then ten different ones put a run and a literal in the same channel.
        for (size_t x = 0; x < 20; ++x)
            line.insert(line.end(), {static_cast<uint8_t>(x < 10 ? 50 : x), static_cast<uint8_t>(y), 9, 130});
        // Each scanline is encoded separately, because each carries its own RLE marker and width.
        const std::vector<uint8_t> encoded = EncodeHdrRleScanline(line);
        rle.insert(rle.end(), encoded.begin(), encoded.end());
    }
    Write(out / "hdr" / "rle.hdr", MakeHdr("-Y 2 +X 20", rle));
    return 0;
}
