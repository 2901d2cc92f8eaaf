#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

class CommandList;
class Texture;

// Image files as textures, recorded on a command list. The reader is chosen by the file's
// extension, compared exactly: ".dds", ".hdr", ".tga", anything else through the platform codecs.
// The texture gets a full mip chain; the levels the file lacks are generated. Loads are cached
// process-wide by device and exact file name, and a whole load runs under the cache's lock, so two
// loads of one file never both read it.
class TextureLoader
{
public:
    static std::shared_ptr<Texture> Load(CommandList& commandList, const std::wstring& fileName, bool sRGB);
    // The file was written again: every live texture loaded from it on this list's device (under any name
    // for the same file) takes a resource read from the file as it is now, in the format it was loaded in
    // (sRGB or not), recorded on commandList like a load. Returns how many textures changed, 0 when none
    // came from the file. A file that cannot be read throws, and the textures keep what they had.
    static size_t Reload(CommandList& commandList, const std::filesystem::path& file);
};
