#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Where the demo's content lives: the committed files under data/ and the run folder the build
// assembles from them (the program resolves every relative name against the run folder).
namespace assets
{
std::filesystem::path SourceDataDir();
std::filesystem::path RunDir();

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// File names (not paths) in a folder of data/ whose extension is ext (with its dot), sorted.
std::vector<std::string> SourceFiles(const std::string& folder, const std::string& ext);

// Every texture under data/textures in a format the engine reads (.dds, .tga, .png, .hdr).
std::vector<std::string> TextureFileNames();

// A gtest-friendly parameter name for a file name ("tree_pine.obj" -> "tree_pine_obj").
std::string ParamName(const std::string& fileName);
} // namespace assets
