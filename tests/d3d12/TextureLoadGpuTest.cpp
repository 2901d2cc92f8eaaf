/*
 * Writes small pictures to a temporary folder as DDS, TGA, HDR or PNG, loads them through a
 * command list and reads the GPU texture back to compare it with values computed on the CPU. The
 * picture and file builders are deterministic, so a test can compute an expected picture again
 * instead of storing it. A load has to be recorded, executed and flushed before its texture is
 * read back, and the fixture's helper does these steps in that order. Later tests replace a file
 * on disk between loads, which shows from the pixels and resource pointers whether a texture was
 * shared, read again or reloaded.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/TextureLoader.h"

#include "platform/win32/WideText.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using Pixels = std::vector<uint8_t>;

// Appends the value low byte first whatever the host's byte order, as DDS header fields are
// stored: 124 becomes 7C 00 00 00.
void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A legacy-header DDS file of RGBA8 images; levels.size() > 1 writes a mip chain.
std::string MakeDds(uint32_t width, uint32_t height, const std::vector<Pixels>& levels)
{
    // Four magic bytes and 31 fields of four bytes make 128 bytes before the first pixel. A field
    // added or dropped here would shift the rest of the header and the pixels with it.
    std::string out = "DDS ";
    const bool mips = levels.size() > 1;
    Put32(out, 124);
    // The mip bits here and in the caps field below are set only for more than one level, so a
    // single-level file declares no chain of its own.
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (mips ? 0x20000 : 0));
    Put32(out, height);
    Put32(out, width);
    // Bytes in one row of level 0: four per pixel, without padding.
    Put32(out, width * 4);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(levels.size()));
    for (int i = 0; i < 11; ++i)
    {
        Put32(out, 0);
    }
    Put32(out, 32);
    Put32(out, 0x41);
    Put32(out, 0);
    Put32(out, 32);
    // The channel masks put red in the lowest byte and alpha in the highest. In memory that is R,
    // G, B, A, the order of Pixels, so the levels can be appended unconverted.
    Put32(out, 0x000000FF);
    Put32(out, 0x0000FF00);
    Put32(out, 0x00FF0000);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000 | (mips ? 0x400008 : 0));
    for (int i = 0; i < 4; ++i)
    {
        Put32(out, 0);
    }
    // Levels follow one another from largest to smallest with no gaps. Their sizes are not checked
    // against width and height, so the caller must pass levels that halve correctly.
    for (const Pixels& level : levels)
    {
        out.append(reinterpret_cast<const char*>(level.data()), level.size());
    }
    return out;
}

// An uncompressed 32-bit TGA stored top row first.
std::string MakeTga(uint32_t width, uint32_t height, const Pixels& rgba)
{
    // The zeroed header means no image ID, no colour map and an origin of 0; only the fields that
    // differ are set below.
    std::string out(18, '\0');
    out[2] = 2;
    // Width and height are 16-bit, low byte first, so neither side may exceed 65535.
    out[12] = static_cast<char>(width & 0xFF);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height & 0xFF);
    out[15] = static_cast<char>(height >> 8);
    out[16] = 32;
    // Bit 5 marks the top row as first and the low four bits give 8 alpha bits. Without bit 5 a
    // reader would take the rows as bottom-up and flip the picture.
    out[17] = 0x28;
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        // TGA stores pixels as B, G, R, A, so red and blue change places on the way out.
        out.push_back(static_cast<char>(rgba[i + 2]));
        out.push_back(static_cast<char>(rgba[i + 1]));
        out.push_back(static_cast<char>(rgba[i]));
        out.push_back(static_cast<char>(rgba[i + 3]));
    }
    return out;
}

// A repeatable opaque picture in which the channels vary differently with x and y, so swapped
// channels, flipped rows or a wrong row pitch show up as wrong bytes. The seed changes red and
// green but not blue: with seed 1, the texel at x = 1, y = 0 is (38, 3, 90, 255).
Pixels Gradient(uint32_t width, uint32_t height, uint32_t seed)
{
    Pixels rgba(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>((x * 37 + y * 11 + seed) & 0xFF);
            p[1] = static_cast<uint8_t>((y * 53 + seed * 3) & 0xFF);
            p[2] = static_cast<uint8_t>((x * y * 7 + 90) & 0xFF);
            p[3] = 255;
        }
    }
    return rgba;
}

// The sRGB decoding curve for a channel in 0 to 1: a straight line near black, a power curve above
// it.
float SrgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The inverse of SrgbToLinear. A linear 0.5 gives about 0.735, which is stored as 188.
float LinearToSrgb(float c)
{
    return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// The 2×2 box filter of an RGBA8 level (2×1 along a side of 1), in linear space when sRGB.
Pixels BoxFilter(const Pixels& level, uint32_t width, uint32_t height, bool srgb)
{
    // A side never shrinks below 1, so 2×1 becomes 1×1. Such a side gets a span of 1 as well,
    // which keeps the loops from reading a second row or column that does not exist.
    const uint32_t halfWidth = std::max(1u, width / 2);
    const uint32_t halfHeight = std::max(1u, height / 2);
    const uint32_t spanX = width > 1 ? 2 : 1;
    const uint32_t spanY = height > 1 ? 2 : 1;
    Pixels out(static_cast<size_t>(halfWidth) * halfHeight * 4);
    for (uint32_t y = 0; y < halfHeight; ++y)
    {
        for (uint32_t x = 0; x < halfWidth; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                float sum = 0.0f;
                for (uint32_t dy = 0; dy < spanY; ++dy)
                {
                    for (uint32_t dx = 0; dx < spanX; ++dx)
                    {
                        const float v = level[((spanY * y + dy) * width + spanX * x + dx) * 4 + c] / 255.0f;
                        // Alpha is not a colour and is averaged as stored even in an sRGB picture.
                        sum += (srgb && c < 3) ? SrgbToLinear(v) : v;
                    }
                }
                // Divides by the texels really summed: 4 in general, 2 along a side of 1.
                float average = sum / static_cast<float>(spanX * spanY);
                if (srgb && c < 3)
                {
                    average = LinearToSrgb(average);
                }
                out[(static_cast<size_t>(y) * halfWidth + x) * 4 + c] =
                    static_cast<uint8_t>(std::lround(average * 255.0f));
            }
        }
    }
    return out;
}

// Compares byte by byte and reports only the largest difference, so a wrong level gives one
// failure instead of one per byte. The size assertion returns from this helper before the loop
// could read past the shorter buffer; the calling test goes on.
void ExpectNear(const Pixels& actual, const Pixels& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
    }
    EXPECT_LE(worst, tolerance);
}

// Gives each test an empty folder of its own along with the device and queues of the base fixture.
// The process id in the folder name keeps test processes running side by side from overwriting
// each other's files.
class TextureLoadTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        FrameworkGpuTest::SetUp();
        folder =
            std::filesystem::temp_directory_path() / ("skyvale_texture_load_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override
    {
        // Removed before the base class is torn down, the reverse of SetUp.
        std::filesystem::remove_all(folder);
        FrameworkGpuTest::TearDown();
    }

    // Creates or replaces a file in the test's folder and returns its full path. Binary mode keeps
    // the bytes unchanged, and truncation leaves nothing of a longer earlier file behind.
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a loader opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
        return path.wstring();
    }

    // Loads on the direct queue and waits, so the caller can read the texture back at once. The
    // load only records into the list; the texture has its contents once the list has run.
    std::shared_ptr<Texture> Load(const std::wstring& fileName, bool sRGB = false)
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        auto texture = commandList->LoadTextureFromFile(fileName, sRGB);
        DirectQueue().ExecuteCommandList(commandList);
        DirectQueue().Flush();
        return texture;
    }

    // Level 0 equals the file; every later level is the box filter of the one before.
    void ExpectMipChain(const Texture& texture, const Pixels& level0, uint32_t width, uint32_t height,
                        bool srgb)
    {
        const D3D12_RESOURCE_DESC desc = texture.GetD3D12ResourceDesc();
        EXPECT_EQ(ReadSubresource(texture, 0), level0);
        Pixels previous = level0;
        for (uint32_t mip = 1; mip < desc.MipLevels; ++mip)
        {
            SCOPED_TRACE(testing::Message() << "mip " << mip);
            const Pixels actual = ReadSubresource(texture, mip);
            // The shift gives the size of the level above. It stays at least 1 because the sides
            // used here differ by at most a factor of two: for 16×8 the last step filters 2×1 into
            // 1×1.
            ExpectNear(actual, BoxFilter(previous, width >> (mip - 1), height >> (mip - 1), srgb), 2);
            // The next level is compared with a filter of what the GPU really produced, not of the
            // CPU result. Rounding differences therefore don't add up down the chain, and a
            // tolerance of 2 is enough at each step.
            previous = actual;
        }
    }

    std::filesystem::path folder;
};

TEST_F(TextureLoadTest, DdsWithoutMipsGetsAGeneratedChain)
{
    const Pixels level0 = Gradient(16, 8, 1);
    const auto texture = Load(Write("plain.dds", MakeDds(16, 8, {level0})));
    const D3D12_RESOURCE_DESC desc = texture->GetD3D12ResourceDesc();
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // 16×8, 8×4, 4×2, 2×1 and 1×1.
    EXPECT_EQ(desc.MipLevels, 5u);
    EXPECT_EQ(texture->GetName(), (folder / "plain.dds").wstring());
    ExpectMipChain(*texture, level0, 16, 8, false);
}

TEST_F(TextureLoadTest, DdsWithAFullChainKeepsItsOwnLevels)
{
    std::vector<Pixels> levels;
    for (uint32_t mip = 0; mip < 4; ++mip)
    {
        // Levels that are deliberately not box filters of each other.
        levels.push_back(Gradient(8 >> mip, 8 >> mip, 100 + mip * 50));
    }
    const auto texture = Load(Write("chain.dds", MakeDds(8, 8, levels)));
    ASSERT_EQ(texture->GetD3D12ResourceDesc().MipLevels, 4u);
    for (uint32_t mip = 0; mip < 4; ++mip)
    {
        EXPECT_EQ(ReadSubresource(*texture, mip), levels[mip]) << "mip " << mip;
    }
}

// The exact comparison of level 0 also proves the channel swap and the row order, since the
// gradient is not symmetric.
TEST_F(TextureLoadTest, TgaLevelZeroAndGeneratedMips)
{
    const Pixels level0 = Gradient(8, 8, 7);
    const auto texture = Load(Write("picture.tga", MakeTga(8, 8, level0)));
    ExpectMipChain(*texture, level0, 8, 8, false);
}

TEST_F(TextureLoadTest, HdrIsReadAsFloatsAndFiltered)
{
    // RGBE (m, m, m, e) stands for m × 2^(e − 136); e = 129 makes m / 128.
    std::string file = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n";
    const uint8_t mantissas[8] = {128, 64, 32, 16, 200, 100, 50, 250};
    for (uint8_t m : mantissas)
    {
        // The braces build the string from four separate characters, so the zero blue byte is kept
        // and does not end it. At a width of 4 the scanlines are too short for Radiance run-length
        // coding and the pixels can be written flat.
        file += std::string{static_cast<char>(m), static_cast<char>(m / 2), 0, static_cast<char>(129)};
    }
    const auto texture = Load(Write("light.hdr", file));
    ASSERT_EQ(texture->GetD3D12ResourceDesc().Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
    ASSERT_EQ(texture->GetD3D12ResourceDesc().MipLevels, 3u);

    const Pixels level0 = ReadSubresource(*texture, 0);
    // Eight texels of four 32-bit floats. The assertion guards the reads through the float pointer
    // below.
    ASSERT_EQ(level0.size(), 8u * 16);
    const float* texels = reinterpret_cast<const float*>(level0.data());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(texels[i * 4], mantissas[i] / 128.0f) << i;
        // Green was written as m / 2 in integers, so the expected value has to use the same
        // integer division. RGBE holds no alpha, and the loaded texture is expected to be opaque.
        EXPECT_FLOAT_EQ(texels[i * 4 + 1], (mantissas[i] / 2) / 128.0f) << i;
        EXPECT_FLOAT_EQ(texels[i * 4 + 3], 1.0f) << i;
    }
    const Pixels level1 = ReadSubresource(*texture, 1);
    const float* half = reinterpret_cast<const float*>(level1.data());
    for (int x = 0; x < 2; ++x)
    {
        // The two texels of the upper row and the two below them, four entries later. For x = 0
        // that is (128 + 64 + 200 + 100) / 4 / 128 = 0.9609375.
        const float expected =
            (mantissas[2 * x] + mantissas[2 * x + 1] + mantissas[4 + 2 * x] + mantissas[5 + 2 * x]) / 4.0f /
            128.0f;
        EXPECT_NEAR(half[x * 4], expected, 1e-5f) << x;
    }
}

// Adds a PNG writer to the loading fixture, for tests that go through the image codecs.
class PngTest : public TextureLoadTest
{
protected:
    std::wstring WritePng(const std::string& name, uint32_t width, uint32_t height, const Pixels& rgba)
    {
        // The surface borrows the caller's pixels and doesn't copy them, so they must outlive it;
        // freeing it leaves them alone. On a little-endian machine ABGR8888 is R, G, B, A in
        // memory, the order of Pixels.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
        const std::filesystem::path path = folder / name;
        // A non-fatal check, so the surface is still freed when saving fails.
        EXPECT_EQ(IMG_SavePNG(surface, path.string().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        return path.wstring();
    }
};

TEST_F(PngTest, PngLevelZeroAndGeneratedMips)
{
    const Pixels level0 = Gradient(16, 16, 3);
    const auto texture = Load(WritePng("image.png", 16, 16, level0));
    EXPECT_EQ(texture->GetD3D12ResourceDesc().MipLevels, 5u);
    ExpectMipChain(*texture, level0, 16, 16, false);
}

TEST_F(PngTest, SrgbTextureIsFilteredInLinearSpaceThroughItsAlias)
{
    // Black and white columns: averaging the stored values would give 128, linear light 188.
    Pixels level0(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i)
    {
        // The width is even, so the parity of the index is the parity of the column and each 2×2
        // block holds two black and two white texels.
        const uint8_t v = (i % 2) ? 255 : 0;
        level0[i * 4] = v;
        level0[i * 4 + 1] = v;
        level0[i * 4 + 2] = v;
        level0[i * 4 + 3] = 255;
    }
    const auto texture = Load(WritePng("checker.png", 8, 8, level0), true);
    EXPECT_EQ(texture->GetD3D12ResourceDesc().Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    const Pixels level1 = ReadSubresource(*texture, 1);
    // Level 1 is the level that tells the two ways of filtering apart. It comes out in one uniform
    // grey, and filtering that again gives the same grey in either space.
    EXPECT_NEAR(level1[0], 188, 2);
    ExpectMipChain(*texture, level0, 8, 8, true);
}

// The demo loads its textures on copy lists: a copy queue cannot dispatch, so the mips are made by
// a compute list that runs once the copy is done. Level 0 must be the file and every later level
// the box filter of the one before, as on a direct list.
TEST_F(PngTest, CopyListLoadGetsItsMipsFromTheComputeQueue)
{
    const Pixels gradient = Gradient(16, 8, 5);
    // Black and white columns: filtering sRGB values as if they were linear would be far off.
    Pixels columns(16 * 8 * 4);
    for (size_t i = 0; i < 16 * 8; ++i)
    {
        const uint8_t v = (i % 2) ? 255 : 0;
        columns[i * 4] = v;
        columns[i * 4 + 1] = v;
        columns[i * 4 + 2] = 255 - v;
        columns[i * 4 + 3] = 255;
    }
    struct Case
    {
        const char* name;
        // A reference, so the pictures above have to outlive the cases.
        const Pixels& level0;
        bool srgb;
    };
    for (const Case& c : {Case{"unorm", gradient, false}, Case{"srgb", columns, true}})
    {
        SCOPED_TRACE(c.name);
        CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
        std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
        // Each case has its own file name, so the second one is a real load and not a texture
        // shared with the first.
        const auto texture =
            commandList->LoadTextureFromFile(WritePng(std::string(c.name) + ".png", 16, 8, c.level0), c.srgb);
        copyQueue.ExecuteCommandList(commandList);
        copyQueue.Flush();
        // Waiting for the copy queue alone covers level 0. The mips are made on the compute queue,
        // so that one must be drained too before the levels are read back.
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).Flush();
        ASSERT_EQ(texture->GetD3D12ResourceDesc().MipLevels, 5u);
        ExpectMipChain(*texture, c.level0, 16, 8, c.srgb);
    }
}

TEST_F(PngTest, SecondLoadReadsNothing)
{
    const Pixels level0 = Gradient(4, 4, 9);
    const std::wstring fileName = WritePng("shared.png", 4, 4, level0);
    const auto first = Load(fileName);
    // Were the file read again, this would fail to decode.
    Write("shared.png", "not an image any more");
    const auto second = Load(fileName);
    // The two loads give separate Texture objects on one resource. The first is still held here,
    // which is what lets the second load share its resource.
    EXPECT_EQ(second->GetD3D12Resource().Get(), first->GetD3D12Resource().Get());
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadSubresource(*second, 0), level0);
}

TEST_F(PngTest, WhileAnyTextureOfTheFileLivesALoadReadsNothing)
{
    const Pixels level0 = Gradient(4, 4, 5);
    const std::wstring fileName = WritePng("kept.png", 4, 4, level0);
    auto first = Load(fileName);
    const auto second = Load(fileName);
    // This reference keeps the resource's address from being used again, so equal pointers at the
    // end really mean the same resource.
    const Microsoft::WRL::ComPtr<ID3D12Resource> resource = first->GetD3D12Resource();
    // Only the copy of the first load is left.
    first.reset();
    Write("kept.png", "not an image any more");
    const auto third = Load(fileName);
    EXPECT_EQ(third->GetD3D12Resource().Get(), resource.Get())
        << "one file, one resource while any holder lives";
    EXPECT_EQ(ReadSubresource(*third, 0), level0);
}

TEST_F(PngTest, ReleasedTexturesAreNotHandedOutAgain)
{
    const std::wstring fileName = WritePng("changing.png", 4, 4, Gradient(4, 4, 1));
    // Dropping the only texture ends the sharing, so the next load has to open the file. The new
    // picture has the same size, which leaves the pixels to tell the two apart.
    Load(fileName).reset();
    const Pixels replaced = Gradient(4, 4, 200);
    WritePng("changing.png", 4, 4, replaced);
    const auto texture = Load(fileName);
    EXPECT_EQ(ReadSubresource(*texture, 0), replaced);
}

TEST_F(TextureLoadTest, FailuresAreClearErrors)
{
    // One list serves the failing loads and the good one after them, which shows that a failed
    // load leaves it fit for recording and execution.
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    try
    {
        commandList->LoadTextureFromFile((folder / "missing.dds").wstring());
        ADD_FAILURE() << "no error for a missing file";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "File not found.");
    }
    // The extension decides the reader, case-sensitively: ".DDS" goes to the codecs, which
    // cannot read DDS.
    const std::string dds = MakeDds(4, 4, {Gradient(4, 4, 0)});
    EXPECT_THROW(commandList->LoadTextureFromFile(Write("upper.DDS", dds)), std::runtime_error);
    // Five bytes are fewer than the 18 of a TGA header.
    EXPECT_THROW(commandList->LoadTextureFromFile(Write("broken.tga", "short")), std::runtime_error);
    EXPECT_NO_THROW(commandList->LoadTextureFromFile(Write("lower.dds", dds)));
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();
}

// Loads on several threads at once, each recording into its own list; only the queue calls are taken
// in turn, as one queue serves one thread at a time. Every file is read once and its texture shared.
TEST_F(TextureLoadTest, LoadsFromSeveralThreadsShareOneResourcePerFile)
{
    struct File
    {
        std::wstring name;
        Pixels level0;
        uint32_t width;
        uint32_t height;
    };
    const std::vector<File> files = {
        {Write("first.dds", MakeDds(16, 8, {Gradient(16, 8, 21)})), Gradient(16, 8, 21), 16, 8},
        {Write("second.tga", MakeTga(8, 8, Gradient(8, 8, 22))), Gradient(8, 8, 22), 8, 8},
        {Write("third.dds", MakeDds(8, 16, {Gradient(8, 16, 23)})), Gradient(8, 16, 23), 8, 16},
    };
    constexpr size_t kThreads = 4;
    // One slot per thread, sized before the threads start. Each thread writes only its own entries
    // here and in errors, so neither needs a lock.
    std::vector<std::vector<std::shared_ptr<Texture>>> loaded(kThreads);
    std::vector<std::string> errors(kThreads);
    std::mutex queueMutex;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                try
                {
                    std::shared_ptr<CommandList> commandList;
                    {
                        const std::lock_guard lock(queueMutex);
                        commandList = DirectQueue().GetCommandList();
                    }
                    // Holds each thread until all four have a list, so the loads start together
                    // and not one after the other.
                    start.arrive_and_wait();
                    // Each thread starts with another file, so that loads of one file meet loads of another.
                    loaded[t].resize(files.size());
                    for (size_t i = 0; i < files.size(); ++i)
                    {
                        // With three files, thread 1 loads in the order 1, 2, 0. Threads 0 and 3
                        // both begin with file 0 and so compete for the same one from the start.
                        const size_t f = (t + i) % files.size();
                        loaded[t][f] = commandList->LoadTextureFromFile(files[f].name);
                    }
                    const std::lock_guard lock(queueMutex);
                    DirectQueue().ExecuteCommandList(commandList);
                }
                catch (const std::exception& error)
                {
                    // An exception leaving a thread would end the whole process, so its text is
                    // kept and checked on the main thread after the join.
                    errors[t] = error.what();
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    DirectQueue().Flush();

    for (size_t t = 0; t < kThreads; ++t)
    {
        // Checked first and fatally: after an error a thread's textures may be null, and the
        // comparisons below dereference them.
        ASSERT_EQ(errors[t], "") << "thread " << t;
    }
    for (size_t f = 0; f < files.size(); ++f)
    {
        SCOPED_TRACE(testing::Message() << "file " << f);
        for (size_t t = 1; t < kThreads; ++t)
        {
            EXPECT_EQ(loaded[t][f]->GetD3D12Resource().Get(), loaded[0][f]->GetD3D12Resource().Get())
                << "thread " << t;
        }
        ExpectMipChain(*loaded[kThreads - 1][f], files[f].level0, files[f].width, files[f].height, false);
    }
}

// A file written again while its textures are in use: every texture loaded from it (the first load and the
// cache's later ones) shows the file's new picture, with a new mip chain, in the format it was loaded in.
TEST_F(PngTest, ReloadGivesEveryTextureOfTheFileTheNewPicture)
{
    const std::wstring fileName = WritePng("reloaded.png", 8, 8, Gradient(8, 8, 1));
    const auto first = Load(fileName, true);
    const auto second = Load(fileName, true);
    const auto other = Load(WritePng("other.png", 8, 8, Gradient(8, 8, 2)), true);
    // Holding the old resource keeps its address occupied, so a new one cannot get the same
    // pointer by chance.
    const Microsoft::WRL::ComPtr<ID3D12Resource> before = first->GetD3D12Resource();

    // The new picture is larger as well. A resource's size is fixed when it is created, so the
    // textures have to move to a new one and the chain grows from 4 levels to 5.
    const Pixels replaced = Gradient(16, 16, 77);
    WritePng("reloaded.png", 16, 16, replaced);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    // Named another way, it is the same file.
    EXPECT_EQ(TextureLoader::Reload(*commandList, folder / "." / "reloaded.png"), 2u);
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();

    for (const auto& texture : {first, second})
    {
        EXPECT_NE(texture->GetD3D12Resource().Get(), before.Get());
        EXPECT_EQ(texture->GetD3D12Resource().Get(), first->GetD3D12Resource().Get());
        EXPECT_EQ(texture->GetD3D12ResourceDesc().Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
        ExpectMipChain(*texture, replaced, 16, 16, true);
    }
    EXPECT_EQ(ReadSubresource(*other, 0), Gradient(8, 8, 2)) << "another file's texture stays";
    // Loaded again later, the file gives the texture it now has.
    EXPECT_EQ(Load(fileName, true)->GetD3D12Resource().Get(), first->GetD3D12Resource().Get());
}

TEST_F(TextureLoadTest, ReloadOfAFileThatCannotBeReadKeepsThePicture)
{
    const Pixels level0 = Gradient(8, 8, 5);
    const std::wstring fileName = Write("kept.tga", MakeTga(8, 8, level0));
    const auto texture = Load(fileName);
    const Microsoft::WRL::ComPtr<ID3D12Resource> before = texture->GetD3D12Resource();
    Write("kept.tga", "short");
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    // The reason is the reader's, naming the file, and nothing else is written out.
    testing::internal::CaptureStderr();
    std::string reason;
    try
    {
        TextureLoader::Reload(*commandList, folder / "kept.tga");
    }
    catch (const std::exception& error)
    {
        reason = error.what();
    }
    // Ends the capture begun just before the reload, so later output reaches the console again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // If nothing was thrown, the reason is still empty and this check fails, so it also proves
    // that the reload reported an error.
    EXPECT_NE(reason.find("kept.tga"), std::string::npos) << reason;
    // A file no live texture came from is nobody's.
    EXPECT_EQ(TextureLoader::Reload(*commandList, folder / "never_loaded.tga"), 0u);
    // The list is run even after the failed reload, to show that nothing recorded in it disturbs
    // the old picture.
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();
    EXPECT_EQ(texture->GetD3D12Resource().Get(), before.Get());
    EXPECT_EQ(ReadSubresource(*texture, 0), level0);
}

} // namespace
