#include "FrameworkGpuTest.h"

#include "d3d12/TextureLoader.h"
#include "image/DdsReader.h"
#include "image/DdsWriter.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Pixels = std::vector<uint8_t>;

// A picture whose levels all differ, so a level taken from the wrong place shows.
Pixels Pattern(uint32_t width, uint32_t height, uint32_t seed)
{
    Pixels rgba(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>((x * 41 + y * 13 + seed) & 0xFF);
            p[1] = static_cast<uint8_t>(((x ^ y) * 29 + seed * 5) & 0xFF);
            p[2] = static_cast<uint8_t>((x * y * 3 + 17) & 0xFF);
            p[3] = static_cast<uint8_t>(255 - x * 4);
        }
    }
    return rgba;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

class TextureCacheTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        FrameworkGpuTest::SetUp();
        folder = fs::temp_directory_path() / ("skyvale_texture_cache_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        fs::remove_all(folder);
        FrameworkGpuTest::TearDown();
    }

    fs::path WritePng(const std::string& name, uint32_t width, uint32_t height, const Pixels& rgba)
    {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
        const fs::path path = folder / name;
        EXPECT_EQ(IMG_SavePNG(surface, path.string().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        return path;
    }

    // A load the way the demo's model import makes it: on a copy list, its mips on the compute queue, and the
    // cache entries written once it has run. Every level of the texture, read back; the texture itself is
    // released, so that the next load of the file does not find it in memory.
    std::vector<Pixels> LoadLevels(const fs::path& file, bool sRGB, size_t* entriesWritten = nullptr)
    {
        CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
        std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
        std::shared_ptr<Texture> texture = commandList->LoadTextureFromFile(file.wstring(), sRGB);
        copyQueue.ExecuteCommandList(commandList);
        copyQueue.Flush();
        const size_t written = TextureLoader::WriteCacheEntries(*device);
        if (entriesWritten)
        {
            *entriesWritten = written;
        }
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).Flush();
        std::vector<Pixels> levels;
        for (uint32_t mip = 0; mip < texture->GetD3D12ResourceDesc().MipLevels; ++mip)
        {
            levels.push_back(ReadSubresource(*texture, mip));
        }
        return levels;
    }

    fs::path folder;
};

TEST_F(TextureCacheTest, WarmLoadEqualsTheColdOneLevelByLevel)
{
    struct Case
    {
        const char* name;
        uint32_t width, height;
        bool sRGB;
    };
    for (const Case& c : {Case{"square.png", 16, 16, false}, Case{"wide.png", 16, 4, false},
                          Case{"colour.png", 12, 10, true}})
    {
        SCOPED_TRACE(c.name);
        const fs::path file = WritePng(c.name, c.width, c.height, Pattern(c.width, c.height, c.width));
        const fs::path entry = TextureLoader::CacheEntryPath(file, c.sRGB);
        size_t written = 0;
        const std::vector<Pixels> cold = LoadLevels(file, c.sRGB, &written);
        EXPECT_EQ(written, 1u);
        ASSERT_TRUE(fs::is_regular_file(entry));
        EXPECT_FALSE(fs::exists(TextureLoader::CacheEntryPath(file, !c.sRGB)));

        // The entry is a DDS file the framework's own reader takes, holding the whole chain.
        TexMetadata metadata;
        ScratchImage image;
        ASSERT_TRUE(SUCCEEDED(LoadFromDDSFile(entry.wstring().c_str(), DDS_FLAGS_NONE, &metadata, image)));
        EXPECT_EQ(metadata.mipLevels, cold.size());
        EXPECT_EQ(metadata.format, c.sRGB ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM);

        const std::vector<Pixels> warm = LoadLevels(file, c.sRGB, &written);
        EXPECT_EQ(written, 0u) << "a warm load has nothing to write";
        ASSERT_EQ(warm.size(), cold.size());
        for (size_t mip = 0; mip < cold.size(); ++mip)
        {
            EXPECT_EQ(warm[mip], cold[mip]) << "mip " << mip;
        }
    }
}

// A DDS file is read as it is stored: only one that lacks levels (which the load then generates) gets an
// entry.
TEST_F(TextureCacheTest, DdsFilesGetAnEntryOnlyWhenTheyLackLevels)
{
    struct Case
    {
        const char* name;
        size_t levels;
        size_t entriesWritten;
    };
    for (const Case& c : {Case{"bare.dds", 1, 1}, Case{"full.dds", 4, 0}})
    {
        SCOPED_TRACE(c.name);
        ScratchImage image;
        ASSERT_TRUE(SUCCEEDED(image.Initialize2D(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, c.levels)));
        for (size_t level = 0; level < c.levels; ++level)
        {
            const Image& target = image.GetImages()[level];
            const Pixels pixels = Pattern(static_cast<uint32_t>(target.width),
                                          static_cast<uint32_t>(target.height), static_cast<uint32_t>(level));
            std::memcpy(target.pixels, pixels.data(), pixels.size());
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(SUCCEEDED(SaveToDDSMemory(image, bytes)));
        const fs::path file = folder / c.name;
        WriteFile(file, std::string(bytes.begin(), bytes.end()));

        size_t written = 0;
        const std::vector<Pixels> cold = LoadLevels(file, false, &written);
        EXPECT_EQ(written, c.entriesWritten);
        EXPECT_EQ(fs::exists(TextureLoader::CacheEntryPath(file, false)), c.entriesWritten == 1);
        const std::vector<Pixels> warm = LoadLevels(file, false, &written);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(warm, cold);
    }
}

// A warm load uploads the stored levels as they are and generates none: a texel changed in the entry's last
// levels reaches the texture, where a regenerated chain would have overwritten it.
TEST_F(TextureCacheTest, WarmLoadTakesEveryLevelFromTheEntry)
{
    const fs::path file = WritePng("stored.png", 8, 8, Pattern(8, 8, 3));
    const fs::path entry = TextureLoader::CacheEntryPath(file, false);
    const std::vector<Pixels> cold = LoadLevels(file, false);
    ASSERT_EQ(cold.size(), 4u);

    // The 1x1 level is the last 4 bytes of the file, the 2x2 level the 16 before them.
    std::string bytes = ReadFile(entry);
    ASSERT_GT(bytes.size(), 20u);
    bytes[bytes.size() - 4] = static_cast<char>(cold[3][0] ^ 0x5A);
    bytes[bytes.size() - 20] = static_cast<char>(cold[2][0] ^ 0x3C);
    WriteFile(entry, bytes);

    const std::vector<Pixels> warm = LoadLevels(file, false);
    ASSERT_EQ(warm.size(), cold.size());
    EXPECT_EQ(warm[0], cold[0]);
    EXPECT_EQ(warm[1], cold[1]);
    EXPECT_EQ(warm[2][0], cold[2][0] ^ 0x3C);
    EXPECT_EQ(warm[3][0], cold[3][0] ^ 0x5A);
}

// An entry that cannot stand for the file is never worse than no entry: the file is decoded, the texture is
// the cold one, and a sound entry is written over the damaged one.
TEST_F(TextureCacheTest, DamagedEntriesAreRebuilt)
{
    struct Damage
    {
        const char* name;
        // The entry's bytes after the damage; empty keeps them and only makes the entry older than the file.
        std::string (*damage)(const std::string& bytes);
        bool refusedWithALine;
    };
    const Damage damages[] = {
        {"truncated", [](const std::string& b) { return b.substr(0, b.size() / 2); }, true},
        {"header only", [](const std::string& b) { return b.substr(0, 148); }, true},
        {"garbage", [](const std::string& b) { return std::string(b.size(), '\x7f'); }, true},
        {"empty", [](const std::string&) { return std::string(); }, true},
        {"one level only",
         [](const std::string& b)
         {
             std::string shortened = b.substr(0, 148 + 16 * 16 * 4);
             shortened[4 + 24] = 1; // mip count
             return shortened;
         },
         true},
        {"older than the file", nullptr, false},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        const fs::path file = WritePng("damaged.png", 16, 16, Pattern(16, 16, 7));
        const fs::path entry = TextureLoader::CacheEntryPath(file, false);
        fs::remove(entry);
        const std::vector<Pixels> cold = LoadLevels(file, false);
        const std::string sound = ReadFile(entry);
        ASSERT_FALSE(sound.empty());

        if (d.damage)
        {
            WriteFile(entry, d.damage(sound));
        }
        else
        {
            fs::last_write_time(entry, fs::last_write_time(file) - std::chrono::seconds(10));
        }

        testing::internal::CaptureStderr();
        size_t written = 0;
        const std::vector<Pixels> rebuilt = LoadLevels(file, false, &written);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(rebuilt.size(), cold.size());
        for (size_t mip = 0; mip < cold.size(); ++mip)
        {
            EXPECT_EQ(rebuilt[mip], cold[mip]) << "mip " << mip;
        }
        EXPECT_EQ(written, 1u);
        EXPECT_EQ(ReadFile(entry), sound) << "the entry is written again as the cold load wrote it";
        if (d.refusedWithALine)
        {
            EXPECT_NE(err.find("the texture cache \"" + entry.string() + "\" is refused ("),
                      std::string::npos)
                << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        else
        {
            EXPECT_EQ(err, "") << "an older entry is rebuilt without a word, as for an edited file";
        }
    }
}

} // namespace
