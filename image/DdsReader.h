#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

enum DDS_FLAGS : uint32_t
{
    DDS_FLAGS_NONE = 0,
    // Legacy-header files whose masks say BGRA or BGRX become R8G8B8A8_UNORM (swizzled; X becomes
    // opaque alpha) instead of B8G8R8A8/B8G8R8X8. A DX10 header's explicit format is kept.
    DDS_FLAGS_FORCE_RGB = 0x10000,
};

constexpr DDS_FLAGS operator|(DDS_FLAGS a, DDS_FLAGS b)
{
    return static_cast<DDS_FLAGS>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Reads a DDS file (legacy header or DX10 extension): 1D, 2D, cube and volume textures, arrays and
// mip chains. On failure the image is released and GetLastImageError() says why.
HRESULT LoadFromDDSMemory(const void* source, size_t size, DDS_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image);
HRESULT LoadFromDDSFile(const wchar_t* file, DDS_FLAGS flags, TexMetadata* metadata, ScratchImage& image);
