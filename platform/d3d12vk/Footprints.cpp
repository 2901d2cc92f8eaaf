/*
 * Works out how a resource divides into subresources and where each one lies in a linear buffer.
 * Indices run through the mips first, then the array layers, then the planes, and both the total
 * count and the decoding of an index rest on the same three counts. The footprint computation
 * walks a range of indices, shrinks the size for each mip, converts it to blocks and packs the
 * results at aligned offsets.
 */
#include "platform/d3d12vk/Footprints.h"

#include "platform/d3d12vk/Formats.h"

#include <algorithm>

namespace d3d12vk
{
namespace
{

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    // Rounds up by division, so the alignment need not be a power of two: 257 becomes 512 for an
    // alignment of 256, and 512 stays 512.
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

std::uint16_t MipLevelCount(const D3D12_RESOURCE_DESC& desc)
{
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        return 1;
    }
    // Zero asks for the full mip chain, which is counted below from the largest dimension.
    if (desc.MipLevels != 0)
    {
        return desc.MipLevels;
    }
    std::uint64_t largest = std::max<std::uint64_t>(desc.Width, desc.Height);
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
    {
        largest = std::max<std::uint64_t>(largest, desc.DepthOrArraySize);
    }
    std::uint16_t levels = 1;
    // Each level halves the size, rounding down, until it is 1: a 1024x256 texture has 11 levels,
    // and a largest side of 5 gives 3 (5, 2, 1).
    while (largest > 1)
    {
        largest /= 2;
        ++levels;
    }
    return levels;
}

std::uint32_t ArrayLayerCount(const D3D12_RESOURCE_DESC& desc)
{
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ||
        desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
    {
        // For a 3D texture DepthOrArraySize is the depth, so it must not be counted as layers.
        return 1;
    }
    return std::max<std::uint32_t>(desc.DepthOrArraySize, 1);
}

std::uint32_t PlaneCount(const D3D12_RESOURCE_DESC& desc)
{
    const FormatInfo* format = FindFormat(desc.Format);
    // Depth and stencil are separate planes. A format that is not in the table counts as one
    // plane.
    return format && format->stencil ? 2 : 1;
}

std::uint32_t SubresourceCount(const D3D12_RESOURCE_DESC& desc)
{
    return MipLevelCount(desc) * ArrayLayerCount(desc) * PlaneCount(desc);
}

SubresourceLocation LocateSubresource(const D3D12_RESOURCE_DESC& desc, std::uint32_t subresource)
{
    const std::uint32_t mips = MipLevelCount(desc);
    const std::uint32_t layers = ArrayLayerCount(desc);
    // With 3 mips and 2 layers, index 7 is mip 1 (7 % 3), layer 0 (7 / 3 = 2, 2 % 2) and plane 1
    // (7 / 6).
    return {subresource % mips, (subresource / mips) % layers, subresource / (mips * layers)};
}

bool ComputeCopyableFootprints(const D3D12_RESOURCE_DESC& desc, std::uint32_t firstSubresource,
                               std::uint32_t subresourceCount, std::uint64_t baseOffset,
                               D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                               UINT64* totalBytes)
{
    // Each output pointer may be null on its own, here and in the success paths. The lambda
    // returns false so that callers can write `return fail()`.
    const auto fail = [&]
    {
        for (std::uint32_t i = 0; i < subresourceCount; ++i)
        {
            if (layouts)
            {
                layouts[i] = {UINT64_MAX, {DXGI_FORMAT_UNKNOWN, 0, 0, 0, 0}};
            }
            if (rowCounts)
            {
                rowCounts[i] = UINT_MAX;
            }
            if (rowSizes)
            {
                rowSizes[i] = UINT64_MAX;
            }
        }
        if (totalBytes)
        {
            *totalBytes = UINT64_MAX;
        }
        return false;
    };

    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        // A buffer has subresource 0 alone. A count of zero is accepted and gives a total of 0
        // bytes.
        if (firstSubresource != 0 || subresourceCount > 1)
        {
            return fail();
        }
        if (subresourceCount == 1)
        {
            if (layouts)
            {
                // Just the pitch is padded: a width of 300 gets a RowPitch of 512, while the row
                // size and the total stay 300.
                layouts[0] = {baseOffset,
                              {DXGI_FORMAT_UNKNOWN, static_cast<UINT>(desc.Width), 1, 1,
                               static_cast<UINT>(AlignUp(desc.Width, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))}};
            }
            if (rowCounts)
            {
                rowCounts[0] = 1;
            }
            if (rowSizes)
            {
                rowSizes[0] = desc.Width;
            }
        }
        if (totalBytes)
        {
            *totalBytes = subresourceCount == 1 ? desc.Width : 0;
        }
        return true;
    }

    const FormatInfo* format = FindFormat(desc.Format);
    // The sum is widened to 64 bits so that a huge first index plus count cannot wrap round and
    // pass the check.
    if (!format || static_cast<std::uint64_t>(firstSubresource) + subresourceCount > SubresourceCount(desc))
    {
        return fail();
    }
    std::uint64_t offset = baseOffset;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < subresourceCount; ++i)
    {
        const SubresourceLocation where = LocateSubresource(desc, firstSubresource + i);
        // Small sides reach zero before the long one does, hence the lower bound of 1: 256x4 at
        // mip 3 is 32x1.
        const std::uint32_t width =
            std::max<std::uint32_t>(static_cast<std::uint32_t>(desc.Width >> where.mip), 1);
        const std::uint32_t height = std::max<std::uint32_t>(desc.Height >> where.mip, 1);
        const std::uint32_t depth = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D
                                        ? std::max<std::uint32_t>(desc.DepthOrArraySize >> where.mip, 1)
                                        : 1;
        // A partly covered block still takes a whole one: 10 texels in blocks of 4 need 3 blocks,
        // which at 8 bytes each make a row of 24 bytes.
        const std::uint32_t blocksWide = (width + format->blockSize - 1) / format->blockSize;
        const std::uint32_t blocksHigh = (height + format->blockSize - 1) / format->blockSize;
        const std::uint64_t rowSize = static_cast<std::uint64_t>(blocksWide) * format->blockBytes;
        const std::uint64_t rowPitch = AlignUp(rowSize, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT);
        // The absolute offset is aligned, not the distance from the base: a base of 100 puts the
        // first subresource at 512.
        offset = AlignUp(offset, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
        // Block-compressed footprints keep whole blocks, so their size is rounded up to the block.
        const std::uint32_t footprintWidth = blocksWide * format->blockSize;
        const std::uint32_t footprintHeight = blocksHigh * format->blockSize;
        if (layouts)
        {
            layouts[i] = {offset,
                          {desc.Format, format->blockSize > 1 ? footprintWidth : width,
                           format->blockSize > 1 ? footprintHeight : height, depth,
                           static_cast<UINT>(rowPitch)}};
        }
        if (rowCounts)
        {
            rowCounts[i] = blocksHigh;
        }
        if (rowSizes)
        {
            rowSizes[i] = rowSize;
        }
        // The last row goes without its padding: 3 rows of 24 bytes at a pitch of 256 and depth 1
        // take 2 * 256 + 24 = 536 bytes.
        const std::uint64_t size = rowPitch * (static_cast<std::uint64_t>(blocksHigh) * depth - 1) + rowSize;
        // Measured from the base, so alignment gaps count as well. Each pass overwrites it, and
        // the last one leaves the end of the whole range.
        total = offset + size - baseOffset;
        offset += size;
    }
    if (totalBytes)
    {
        *totalBytes = total;
    }
    return true;
}

} // namespace d3d12vk
