// Reader throughput on generated files: bytes of decoded pixels per second.
#include "image/DdsReader.h"
#include "image/FormatUtil.h"
#include "image/HdrReader.h"
#include "image/TgaReader.h"
#include "tests/image/ImageFixtures.h"

#include <benchmark/benchmark.h>

using namespace fixtures;

namespace
{
// Sets the rate by the size of the decoded pixels, not of the file. Call it after the timing loop,
// when image holds the last result.
void Decoded(benchmark::State& state, const ScratchImage& image)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.GetPixelsSize()));
}

void BM_DdsBc1FullChain1024(benchmark::State& state)
{
    DdsHeader h;
    h.fourCC = FourCC("DXT1");
    h.width = 1024;
    h.height = 1024;
    // Halving 1024 down to 1 takes ten steps, which makes 11 levels.
    h.mipCount = 11;
    size_t bytes = 0;
    // BC1 stores each 4x4 block in 8 bytes, so the top level takes 256 * 256 * 8 = 524288. The max
    // keeps one whole block for sides 2 and 1, and the loop ends when side shifts to 0.
    for (size_t side = 1024; side >= 1; side >>= 1)
        bytes += std::max<size_t>(1, side / 4) * std::max<size_t>(1, side / 4) * 8;
    const std::vector<uint8_t> file = MakeDds(h, Pattern(bytes));
    ScratchImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LoadFromDDSMemory(file.data(), file.size(), DDS_FLAGS_FORCE_RGB, nullptr, image));
    Decoded(state, image);
}
BENCHMARK(BM_DdsBc1FullChain1024);

void BM_DdsBgr24To32Bit512(benchmark::State& state)
{
    DdsHeader h;
    h.pfFlags = kDdpfRgb;
    h.bits = 24;
    // The red mask covers the highest of the three bytes, so blue comes first in memory.
    h.masks[0] = 0xff0000;
    h.masks[1] = 0xff00;
    h.masks[2] = 0xff;
    h.width = 512;
    h.height = 512;
    const std::vector<uint8_t> file = MakeDds(h, Pattern(512 * 512 * 3));
    ScratchImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFromDDSMemory(file.data(), file.size(), DDS_FLAGS_NONE, nullptr, image));
    Decoded(state, image);
}
BENCHMARK(BM_DdsBgr24To32Bit512);

void BM_TgaRaw32(benchmark::State& state)
{
    TgaHeader h;
    h.width = 1024;
    h.height = 1024;
    h.descriptor = 0x08; // bottom-up, the common case
    const std::vector<uint8_t> file = MakeTga(h, Pattern(1024 * 1024 * 4, 1));
    ScratchImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFromTGAMemory(file.data(), file.size(), TGA_FLAGS_NONE, nullptr, image));
    Decoded(state, image);
}
BENCHMARK(BM_TgaRaw32);

void BM_TgaRle32(benchmark::State& state)
{
    TgaHeader h;
    // Type 10 is run-length encoded true colour.
    h.type = 10;
    h.width = 1024;
    h.height = 1024;
    std::vector<uint8_t> packets;
    // Alternating runs of 64 and literals of 64 pixels.
    for (size_t covered = 0; covered < 1024 * 1024; covered += 128)
    {
        // The high bit marks a run and the low seven bits hold the length less one, so 63 means 64
        // pixels. The run takes 5 bytes, the literal packet 1 + 256.
        packets.insert(packets.end(), {0x80 | 63, 10, 20, 30, 255});
        packets.push_back(63);
        const std::vector<uint8_t> literal = Pattern(64 * 4, covered);
        packets.insert(packets.end(), literal.begin(), literal.end());
    }
    const std::vector<uint8_t> file = MakeTga(h, packets);
    ScratchImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFromTGAMemory(file.data(), file.size(), TGA_FLAGS_NONE, nullptr, image));
    Decoded(state, image);
}
BENCHMARK(BM_TgaRle32);

void BM_HdrRle1024x512(benchmark::State& state)
{
    std::vector<uint8_t> scanlines;
    for (size_t y = 0; y < 512; ++y)
    {
        std::vector<uint8_t> line;
        // The channels compress differently: the first repeats for 8 pixels, the second is
        // constant along a line, the third changes at each pixel, and the exponent steps from 128
        // to 131 every 256 pixels.
        for (size_t x = 0; x < 1024; ++x)
            line.insert(line.end(), {static_cast<uint8_t>(x / 8), static_cast<uint8_t>(y),
                                     static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(128 + (x / 256))});
        const std::vector<uint8_t> encoded = EncodeHdrRleScanline(line);
        scanlines.insert(scanlines.end(), encoded.begin(), encoded.end());
    }
    // The resolution line gives the height first, then the width, and must match the 512 lines of
    // 1024 pixels built above.
    const std::vector<uint8_t> file = MakeHdr("-Y 512 +X 1024", scanlines);
    ScratchImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFromHDRMemory(file.data(), file.size(), nullptr, image));
    Decoded(state, image);
}
BENCHMARK(BM_HdrRle1024x512);

void BM_BitsPerPixelEveryFormat(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t sum = 0;
        // One iteration makes 192 lookups, for the values 0 to 191, and the item count below uses
        // the same number. The sum keeps the calls from being optimised away.
        for (int f = 0; f < 192; ++f)
            sum += BitsPerPixel(static_cast<DXGI_FORMAT>(f));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 192);
}
BENCHMARK(BM_BitsPerPixelEveryFormat);
} // namespace
