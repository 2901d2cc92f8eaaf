/*
 * Lays out and owns the pixel memory of a texture. Initialize validates the metadata, builds a
 * list of surfaces with null pointers while adding up their sizes, then makes one allocation and
 * points each surface into it. ComputeIndex must number surfaces in the same order as Initialize's
 * loops, because GetImage uses its result directly as an index into that list. The members are
 * assigned only after the allocation succeeds, so a failed Initialize leaves the object empty.
 */
#include "image/ScratchImage.h"

#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"

#include <algorithm>
#include <cstdint>
#include <new>

size_t CountMips(size_t width, size_t height, size_t depth)
{
    // The chain runs until the largest side reaches 1, so 640x480 gives 640, 320, 160, 80, 40, 20,
    // 10, 5, 2, 1: ten levels.
    size_t largest = std::max({width, height, depth});
    size_t count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

size_t TexMetadata::ComputeIndex(size_t mip, size_t item, size_t slice) const
{
    if (mip >= mipLevels)
        return SIZE_MAX;
    if (dimension != TEX_DIMENSION_TEXTURE3D)
    {
        if (slice > 0 || item >= arraySize)
            return SIZE_MAX;
        // Each item holds a full run of mips: with 3 mip levels, item 2 at mip 1 is image 2 * 3 +
        // 1 = 7.
        return item * mipLevels + mip;
    }
    if (item > 0)
        return SIZE_MAX;
    size_t index = 0;
    size_t levelDepth = depth;
    // Skips the slices of all larger levels, whose depth halves each time. With depth 8, mip 2
    // starts at 8 + 4 = 12 and has 2 slices, so slice 1 is image 13.
    for (size_t level = 0; level < mip; ++level)
    {
        index += levelDepth;
        levelDepth = std::max<size_t>(1, levelDepth >> 1);
    }
    if (slice >= levelDepth)
        return SIZE_MAX;
    return index + slice;
}

HRESULT ValidateTexMetadata(const TexMetadata& m)
{
    // BitsPerPixel giving 0 marks a format whose surfaces can't be sized here.
    if (BitsPerPixel(m.format) == 0 || IsPlanar(m.format))
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "format %d has no supported memory layout", m.format);
    if (m.width == 0 || m.height == 0 || m.depth == 0 || m.arraySize == 0 || m.mipLevels == 0)
        return ImageFail(E_INVALIDARG, "empty texture (%zux%zux%zu, %zu items, %zu mips)", m.width, m.height,
                         m.depth, m.arraySize, m.mipLevels);
    switch (m.dimension)
    {
    case TEX_DIMENSION_TEXTURE1D:
        if (m.height != 1 || m.depth != 1 || m.IsCubemap())
            return ImageFail(E_INVALIDARG, "a 1D texture must be one texel high and deep, and not a cube");
        break;
    case TEX_DIMENSION_TEXTURE2D:
        if (m.depth != 1)
            return ImageFail(E_INVALIDARG, "a 2D texture must be one texel deep");
        // arraySize is already known to be nonzero, so a cube map that passes has at least one
        // whole cube.
        if (m.IsCubemap() && m.arraySize % 6 != 0)
            return ImageFail(E_INVALIDARG, "a cube map needs six faces per cube, not %zu", m.arraySize);
        break;
    case TEX_DIMENSION_TEXTURE3D:
        if (m.arraySize != 1 || m.IsCubemap())
            return ImageFail(E_INVALIDARG, "a volume texture cannot be an array or a cube");
        if (m.width > kMaxVolumeDimension || m.height > kMaxVolumeDimension || m.depth > kMaxVolumeDimension)
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "volume of %zux%zux%zu exceeds %zu per side", m.width,
                             m.height, m.depth, kMaxVolumeDimension);
        break;
    default:
        return ImageFail(E_INVALIDARG, "unknown texture dimension %u", static_cast<unsigned>(m.dimension));
    }
    // Volumes have already met their tighter limit in the switch; this one bounds 1D and 2D
    // textures.
    if (m.width > kMaxTextureDimension || m.height > kMaxTextureDimension)
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "%zux%zu exceeds the largest texture side %zu", m.width,
                         m.height, kMaxTextureDimension);
    if (m.arraySize > kMaxArraySize)
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "%zu array items exceed %zu", m.arraySize, kMaxArraySize);
    const size_t fullChain = CountMips(m.width, m.height, m.depth);
    if (m.mipLevels > fullChain)
        return ImageFail(E_INVALIDARG, "%zu mip levels for %zux%zux%zu, whose full chain has %zu",
                         m.mipLevels, m.width, m.height, m.depth, fullChain);
    return S_OK;
}

HRESULT ScratchImage::Initialize(const TexMetadata& mdata)
{
    // Old contents go first, so they are lost even when the new metadata is refused.
    Release();
    const HRESULT checked = ValidateTexMetadata(mdata);
    if (FAILED(checked))
        return checked;

    const bool volume = mdata.dimension == TEX_DIMENSION_TEXTURE3D;
    // For a volume, depth slices take the place of array items.
    const size_t items = volume ? 1 : mdata.arraySize;
    std::vector<Image> layout;
    size_t total = 0;
    for (size_t item = 0; item < items; ++item)
    {
        size_t w = mdata.width;
        size_t h = mdata.height;
        size_t d = mdata.depth;
        for (size_t mip = 0; mip < mdata.mipLevels; ++mip)
        {
            Image image;
            image.width = w;
            image.height = h;
            image.format = mdata.format;
            const HRESULT hr = ComputePitch(mdata.format, w, h, image.rowPitch, image.slicePitch);
            if (FAILED(hr))
                return ImageFail(hr, "no pitch for format %d at %zux%zu", mdata.format, w, h);
            const size_t slices = volume ? d : 1;
            for (size_t slice = 0; slice < slices; ++slice)
            {
                // Compared by subtraction so that the sum can't overflow: total never exceeds the
                // cap, hence the right side never wraps.
                if (image.slicePitch > kMaxImageBytes - total)
                    return ImageFail(HRESULT_E_NOT_SUPPORTED, "pixel data exceeds %zu bytes", kMaxImageBytes);
                image.pixels = nullptr;
                layout.push_back(image);
                total += image.slicePitch;
            }
            // Sides halve rounding down but stop at 1, so a 8x2 texture continues as 4x1, 2x1,
            // 1x1.
            w = std::max<size_t>(1, w >> 1);
            h = std::max<size_t>(1, h >> 1);
            d = std::max<size_t>(1, d >> 1);
        }
    }

    std::unique_ptr<uint8_t[]> memory;
    try
    {
        // make_unique value-initializes the array, which is what zeroes the pixels.
        memory = std::make_unique<uint8_t[]>(total);
    }
    catch (const std::bad_alloc&)
    {
        return ImageFail(E_OUTOFMEMORY, "cannot allocate %zu bytes of pixels", total);
    }
    size_t offset = 0;
    for (Image& image : layout)
    {
        // The offsets repeat the order and sizes summed above, so the last surface ends exactly at
        // total.
        image.pixels = memory.get() + offset;
        offset += image.slicePitch;
    }
    metadata = mdata;
    // Moving the block's owner doesn't move the block, so the pointers stored in the surfaces stay
    // valid.
    images = std::move(layout);
    pixels = std::move(memory);
    pixelsSize = total;
    return S_OK;
}

HRESULT ScratchImage::Initialize2D(DXGI_FORMAT fmt, size_t width, size_t height, size_t arraySize,
                                   size_t mipLevels)
{
    TexMetadata mdata;
    mdata.width = width;
    mdata.height = height;
    mdata.depth = 1;
    mdata.arraySize = arraySize;
    mdata.mipLevels = mipLevels;
    mdata.format = fmt;
    mdata.dimension = TEX_DIMENSION_TEXTURE2D;
    return Initialize(mdata);
}

void ScratchImage::Release()
{
    metadata = TexMetadata{};
    images.clear();
    pixels.reset();
    pixelsSize = 0;
}

const Image* ScratchImage::GetImage(size_t mip, size_t item, size_t slice) const
{
    const size_t index = metadata.ComputeIndex(mip, item, slice);
    // SIZE_MAX from ComputeIndex fails this test too, so a bad position, or an empty image, yields
    // null.
    return index < images.size() ? &images[index] : nullptr;
}

bool ScratchImage::OverrideFormat(DXGI_FORMAT fmt)
{
    // Equal bit counts alone aren't enough: block-compressed and packed formats arrange texels
    // differently, and the pitches computed by Initialize are kept.
    if (!pixels || BitsPerPixel(fmt) != BitsPerPixel(metadata.format) ||
        IsCompressed(fmt) != IsCompressed(metadata.format) || IsPacked(fmt) != IsPacked(metadata.format))
        return false;
    metadata.format = fmt;
    // Each surface carries its own copy of the format, which has to agree with the metadata.
    for (Image& image : images)
        image.format = fmt;
    return true;
}
