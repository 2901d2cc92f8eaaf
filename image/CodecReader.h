#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>

enum WIC_FLAGS : uint32_t
{
    WIC_FLAGS_NONE = 0,
    // Pixels come out as R8G8B8A8_UNORM rather than the codecs' usual B8G8R8A8_UNORM.
    WIC_FLAGS_FORCE_RGB = 0x8,
    // The file's colour-space marking (a PNG sRGB chunk) does not make the format an _SRGB one.
    WIC_FLAGS_IGNORE_SRGB = 0x20,
};

constexpr WIC_FLAGS operator|(WIC_FLAGS a, WIC_FLAGS b)
{
    return static_cast<WIC_FLAGS>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Reads PNG, JPEG, BMP, GIF and TIFF files through the platform's image codecs (SDL2_image over
// libpng, libjpeg-turbo, libtiff), recognised by content, into one 8-bit-per-channel 2D image with
// alpha. Images larger than the texture limits are refused from their headers, before decoding.
// There is no codec metadata reader on this platform: getMQR is accepted for the call's shape and
// never called. On failure GetLastImageError() says why.
HRESULT LoadFromWICMemory(const void* source, size_t size, WIC_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image, std::function<void(void*)> getMQR = nullptr);
HRESULT LoadFromWICFile(const wchar_t* file, WIC_FLAGS flags, TexMetadata* metadata, ScratchImage& image,
                        std::function<void(void*)> getMQR = nullptr);
