#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

enum TGA_FLAGS : uint32_t
{
    TGA_FLAGS_NONE = 0,
};

// Reads a Truevision TGA file, uncompressed or run-length encoded: 8-bit grayscale (R8_UNORM),
// 15/16-bit colour (B5G5R5A1_UNORM), 24/32-bit colour and 8-bit colour-mapped (R8G8B8A8_UNORM).
// Images come out top row first whatever the file's origin. A colour image without alpha bits, or
// whose alpha is zero everywhere, is made opaque. On failure GetLastImageError() says why.
HRESULT LoadFromTGAMemory(const void* source, size_t size, TGA_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image);
HRESULT LoadFromTGAFile(const wchar_t* file, TGA_FLAGS flags, TexMetadata* metadata, ScratchImage& image);
