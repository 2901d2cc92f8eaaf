#include "AssetFiles.h"
#include "ImageFileChecks.h"

#include "image/CodecReader.h"
#include "image/DdsReader.h"
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "image/TgaReader.h"

#include <gtest/gtest.h>

#include <map>

// Every texture read by the engine's own readers, chosen by extension with the loader's flags, must
// give the size, levels and format its header announces.
namespace
{
HRESULT ReadLikeTheLoader(const std::filesystem::path& file, TexMetadata& metadata, ScratchImage& image)
{
    const std::wstring name = file.wstring();
    const std::string ext = file.extension().string();
    if (ext == ".dds")
    {
        return LoadFromDDSFile(name.c_str(), DDS_FLAGS_FORCE_RGB, &metadata, image);
    }
    if (ext == ".hdr")
    {
        return LoadFromHDRFile(name.c_str(), &metadata, image);
    }
    if (ext == ".tga")
    {
        return LoadFromTGAFile(name.c_str(), TGA_FLAGS_NONE, &metadata, image);
    }
    return LoadFromWICFile(name.c_str(), WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB, &metadata, image);
}

class TextureReaders : public testing::TestWithParam<std::string>
{
};

TEST_P(TextureReaders, GiveTheSizeLevelsAndFormatTheHeaderAnnounces)
{
    // An 8-bit grey height map must read as one channel: the material import puts height maps of
    // fewer than 24 bits into the bump slot and the others into the normal slot.
    const std::map<std::string, DXGI_FORMAT> formats = {
        {"R8G8B8A8", DXGI_FORMAT_R8G8B8A8_UNORM}, {"BC1", DXGI_FORMAT_BC1_UNORM},
        {"BC2", DXGI_FORMAT_BC2_UNORM},           {"BC3", DXGI_FORMAT_BC3_UNORM},
        {"TGA8", DXGI_FORMAT_R8_UNORM},           {"TGA24", DXGI_FORMAT_R8G8B8A8_UNORM},
        {"TGA32", DXGI_FORMAT_R8G8B8A8_UNORM},    {"PNG8", DXGI_FORMAT_R8G8B8A8_UNORM},
        {"RGBE", DXGI_FORMAT_R32G32B32A32_FLOAT}};
    const std::filesystem::path file = assets::RunDir() / "data" / "textures" / GetParam();
    const assets::ImageFileInfo header =
        assets::InspectImageFile(assets::ReadBytes(file), file.extension().string());
    ASSERT_EQ(header.error, "");

    TexMetadata metadata;
    ScratchImage image;
    ASSERT_TRUE(SUCCEEDED(ReadLikeTheLoader(file, metadata, image))) << GetLastImageError();
    EXPECT_EQ(metadata.width, header.width);
    EXPECT_EQ(metadata.height, header.height);
    EXPECT_EQ(metadata.mipLevels, header.mipLevels);
    EXPECT_EQ(image.GetImageCount(), header.mipLevels) << "one image per level, uploaded as they are";
    ASSERT_EQ(formats.count(header.format), 1u) << header.format;
    EXPECT_EQ(metadata.format, formats.at(header.format));
}

INSTANTIATE_TEST_SUITE_P(DemoContent, TextureReaders, testing::ValuesIn(assets::TextureFileNames()),
                         [](const testing::TestParamInfo<std::string>& info)
                         { return assets::ParamName(info.param); });
} // namespace
