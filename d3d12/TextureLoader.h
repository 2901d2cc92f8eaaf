#pragma once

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
};
