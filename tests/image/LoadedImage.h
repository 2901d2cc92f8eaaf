#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

// Everything one call of a reader's memory entry point hands back.
struct Loaded
{
    HRESULT hr = E_FAIL;
    TexMetadata metadata;
    ScratchImage image;
};

// Reads a file's bytes with a reader's memory entry point and the flags it takes, if any:
// LoadWith(LoadFromTGAMemory, file, TGA_FLAGS_NONE), LoadWith(LoadFromHDRMemory, file).
template <class Reader, class... Flags>
Loaded LoadWith(Reader reader, const std::vector<uint8_t>& file, Flags... flags)
{
    Loaded out;
    out.hr = reader(file.data(), file.size(), flags..., &out.metadata, out.image);
    return out;
}
