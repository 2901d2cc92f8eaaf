/*
 * Tests the texture files and the structural checker that judges them. The parameterised test
 * inspects each source texture, limits its size and mip chain, and compares it byte for byte with
 * the copy in the run folder. The damage test then shows that the checker reports an error once a
 * sound file is altered, so a passing inspection means something.
 */
#include "AssetFiles.h"
#include "ImageFileChecks.h"

#include <gtest/gtest.h>

namespace
{
class TextureFiles : public testing::TestWithParam<std::string>
{
};

TEST_P(TextureFiles, HeadersMatchThePixelDataTheyAnnounce)
{
    const std::filesystem::path path = assets::SourceDataDir() / "textures" / GetParam();
    // The extension selects the format check, so it is passed on with its dot and its case
    // unchanged.
    const assets::ImageFileInfo info =
        assets::InspectImageFile(assets::ReadBytes(path), path.extension().string());
    ASSERT_EQ(info.error, "");
    EXPECT_LE(std::max(info.width, info.height), 512u) << "textures stay small for a CPU renderer";
    // A chain is either a single level (the loader generates the rest) or complete.
    EXPECT_TRUE(info.mipLevels == 1 || info.mipLevels == info.FullChainLevels())
        << info.mipLevels << " of " << info.FullChainLevels() << " levels";
    EXPECT_EQ(assets::ReadBytes(path), assets::ReadBytes(assets::RunDir() / "data" / "textures" / GetParam()))
        << "the run folder holds a stale copy";
}

INSTANTIATE_TEST_SUITE_P(DemoContent, TextureFiles, testing::ValuesIn(assets::TextureFileNames()),
                         [](const testing::TestParamInfo<std::string>& info)
                         { return assets::ParamName(info.param); });

// Each check must reject a damaged copy of a sound file of its format.
TEST(ImageFileChecks, RejectDamagedFiles)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case
    {
        const char* file;
        const char* damage;
        void (*apply)(Bytes&);
    };
    // The edits rely on fixed header offsets. In a DDS file byte 17 is the second byte of the
    // width, so adding 1 adds 256 pixels; byte 28 is the low byte of the mip count and byte 87 the
    // last FourCC character. Byte 16 of a TGA header is the bits per pixel. A PNG has 8 signature
    // bytes and a 25-byte IHDR chunk, so byte 32 ends that chunk's CRC.
    const Case cases[] = {
        {"planet_diffuse.dds", "one byte missing", [](Bytes& b) { b.pop_back(); }},
        {"planet_diffuse.dds", "one mip level too many", [](Bytes& b) { b[28] += 1; }},
        {"rock.dds", "unknown FourCC", [](Bytes& b) { b[87] = '2'; }},
        {"rock.dds", "one block extra", [](Bytes& b) { b.insert(b.end(), 8, 0); }},
        {"moon.dds", "width doubled", [](Bytes& b) { b[17] += 1; }},
        {"bark.tga", "pixel row missing", [](Bytes& b) { b.resize(b.size() - 64 * 3); }},
        {"rock_height.tga", "grey with 24 bits", [](Bytes& b) { b[16] = 24; }},
        {"wall.png", "CRC damaged", [](Bytes& b) { b[33 - 1] ^= 1; }},
        {"wall.png", "pixel data damaged", [](Bytes& b) { b[60] ^= 0xFF; }},
        {"wall.png", "trailing bytes", [](Bytes& b) { b.push_back(0); }},
        {"window_glow.hdr", "last byte missing", [](Bytes& b) { b.pop_back(); }},
        {"window_glow.hdr", "height larger",
         [](Bytes& b)
         {
             const std::string text(b.begin(), b.end());
             // Offset 4 is the last digit of the height, so 32 rows become 33 while the pixel data
             // stays the same.
             b[text.find("-Y 32") + 4] = '3';
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
        const std::filesystem::path path = assets::SourceDataDir() / "textures" / c.file;
        Bytes bytes = assets::ReadBytes(path);
        // The undamaged file must pass first; otherwise the error expected below could come from
        // something other than the damage.
        ASSERT_EQ(assets::InspectImageFile(bytes, path.extension().string()).error, "")
            << "before the damage";
        c.apply(bytes);
        EXPECT_NE(assets::InspectImageFile(bytes, path.extension().string()).error, "");
    }
}
} // namespace
