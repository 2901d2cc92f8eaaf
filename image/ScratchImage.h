#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/dxgiformat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The values match D3D12_RESOURCE_DIMENSION, so a loader can pass them straight through.
enum TEX_DIMENSION : uint32_t
{
    TEX_DIMENSION_TEXTURE1D = 2,
    TEX_DIMENSION_TEXTURE2D = 3,
    TEX_DIMENSION_TEXTURE3D = 4,
};

enum TEX_MISC_FLAG : uint32_t
{
    TEX_MISC_TEXTURECUBE = 0x4,
};

// Kept in the low bits of miscFlags2.
enum TEX_ALPHA_MODE : uint32_t
{
    TEX_ALPHA_MODE_UNKNOWN = 0,
    TEX_ALPHA_MODE_STRAIGHT = 1,
    TEX_ALPHA_MODE_PREMULTIPLIED = 2,
    TEX_ALPHA_MODE_OPAQUE = 3,
    TEX_ALPHA_MODE_CUSTOM = 4,
};
constexpr uint32_t kTexMisc2AlphaModeMask = 0x7;

// What a texture file holds. For a cube map, arraySize counts faces (six per cube).
struct TexMetadata
{
    size_t width = 0;
    size_t height = 0;
    size_t depth = 0;
    size_t arraySize = 0;
    size_t mipLevels = 0;
    uint32_t miscFlags = 0;
    uint32_t miscFlags2 = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    TEX_DIMENSION dimension = TEX_DIMENSION_TEXTURE2D;

    // Index of an image in ScratchImage::GetImages(), or SIZE_MAX when there is no such image.
    size_t ComputeIndex(size_t mip, size_t item, size_t slice) const;

    bool IsCubemap() const { return (miscFlags & TEX_MISC_TEXTURECUBE) != 0; }
    bool IsVolumemap() const { return dimension == TEX_DIMENSION_TEXTURE3D; }
    bool IsPMAlpha() const { return GetAlphaMode() == TEX_ALPHA_MODE_PREMULTIPLIED; }
    TEX_ALPHA_MODE GetAlphaMode() const
    {
        return static_cast<TEX_ALPHA_MODE>(miscFlags2 & kTexMisc2AlphaModeMask);
    }
    void SetAlphaMode(TEX_ALPHA_MODE mode)
    {
        miscFlags2 = (miscFlags2 & ~kTexMisc2AlphaModeMask) | static_cast<uint32_t>(mode);
    }
};

// One 2D surface: a mip level of an array item, or one depth slice of a volume's mip level.
struct Image
{
    size_t width = 0;
    size_t height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    size_t rowPitch = 0;
    size_t slicePitch = 0;
    uint8_t* pixels = nullptr;
};

// Owns the pixel memory of every image of a texture, in one block. Images are ordered item by
// item, each item's mip levels from largest down; for a volume, mip level by mip level, each
// level's depth slices in order.
class ScratchImage
{
public:
    ScratchImage() = default;
    ScratchImage(ScratchImage&&) noexcept = default;
    ScratchImage& operator=(ScratchImage&&) noexcept = default;
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    // Allocates zeroed memory for every image the metadata describes. Fails with E_INVALIDARG on
    // inconsistent metadata (a mip count beyond the full chain, an array volume, ...) and
    // E_OUTOFMEMORY or HRESULT_E_ARITHMETIC_OVERFLOW when it cannot be held.
    HRESULT Initialize(const TexMetadata& mdata);
    HRESULT Initialize2D(DXGI_FORMAT fmt, size_t width, size_t height, size_t arraySize, size_t mipLevels);
    void Release();

    const TexMetadata& GetMetadata() const { return metadata; }
    const Image* GetImage(size_t mip, size_t item, size_t slice) const;
    const Image* GetImages() const { return images.empty() ? nullptr : images.data(); }
    size_t GetImageCount() const { return images.size(); }
    uint8_t* GetPixels() const { return pixels.get(); }
    size_t GetPixelsSize() const { return pixelsSize; }

    // Relabels the pixels with a format of the same size per texel (e.g. UNORM to UNORM_SRGB).
    bool OverrideFormat(DXGI_FORMAT fmt);

private:
    TexMetadata metadata;
    std::vector<Image> images;
    std::unique_ptr<uint8_t[]> pixels;
    size_t pixelsSize = 0;
};

// Whether a texture of this shape could be held: known layout, consistent dimension, within the
// limits of image/ImageLimits.h. Initialize() applies it; readers call it before reading pixels.
HRESULT ValidateTexMetadata(const TexMetadata& mdata);

// Largest full mip chain of a texture with these extents: floor(log2(largest)) + 1.
size_t CountMips(size_t width, size_t height, size_t depth);
