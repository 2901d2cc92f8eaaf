#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

class CommandList;
class Device;
class Texture;

// Image files as textures, recorded on a command list. The reader is chosen by the file's
// extension, compared exactly: ".dds", ".hdr", ".tga", anything else through the platform codecs.
// The texture gets a full mip chain; the levels the file lacks are generated. Loads are cached
// process-wide by device and exact file name, and a whole load runs under the cache's lock, so two
// loads of one file never both read it.
// A 2D image file that had to be decoded (any but a DDS file) or lacked mip levels is also kept on disk
// beside it, in CacheEntryPath: its pixels with the whole mip chain, as a DDS file. A load reads the entry
// instead of the file while the entry is not older than the file, uploads every level and generates none. An
// entry that cannot be read or does not fit the load is refused with one line on stderr, the file is decoded
// as if there were no entry, and WriteCacheEntries writes a sound one over it.
class TextureLoader
{
public:
    static std::shared_ptr<Texture> Load(CommandList& commandList, const std::wstring& fileName, bool sRGB);
    // The file was written again: every live texture loaded from it on this list's device (under any name
    // for the same file) takes a resource read from the file as it is now, in the format it was loaded in
    // (sRGB or not), recorded on commandList like a load. Returns how many textures changed, 0 when none
    // came from the file. A file that cannot be read throws, and the textures keep what they had.
    static size_t Reload(CommandList& commandList, const std::filesystem::path& file);

    // "<file>.mips.dds", or "<file>.srgb.mips.dds" for the sRGB load: the two chains differ.
    static std::filesystem::path CacheEntryPath(const std::filesystem::path& file, bool sRGB);
    // Reads back the textures this device decoded from their files since the last call and writes their cache
    // entries (each to a temporary file renamed into place). Call it once the lists that loaded them have
    // executed: it waits for the copy and compute queues, then for one copy of its own. Returns how many
    // entries were written; one that cannot be written only means the next start decodes the file again.
    static size_t WriteCacheEntries(Device& device);
};
