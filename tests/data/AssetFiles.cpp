/*
 * Locates and reads the demo's content for the data tests. The two folders are fixed at build time
 * by macros, and the listings return bare file names that a caller must join to a folder again.
 */
#include "AssetFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace assets
{
std::filesystem::path SourceDataDir()
{
    return SKYVALE_SOURCE_DATA_DIR;
}

std::filesystem::path RunDir()
{
    return SKYVALE_RUN_DIR;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, not an exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SourceFiles(const std::string& folder, const std::string& ext)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of throwing. The extension
    // test is case-sensitive.
    for (const auto& entry : std::filesystem::directory_iterator(SourceDataDir() / folder, error))
    {
        if (entry.is_regular_file() && entry.path().extension() == ext)
        {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no defined order; sorting makes it repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TextureFileNames()
{
    std::vector<std::string> all;
    for (const char* ext : {".dds", ".tga", ".png", ".hdr"})
    {
        for (std::string& name : SourceFiles("textures", ext))
        {
            all.push_back(std::move(name));
        }
    }
    return all;
}

std::string ParamName(const std::string& fileName)
{
    std::string name = fileName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}
} // namespace assets
