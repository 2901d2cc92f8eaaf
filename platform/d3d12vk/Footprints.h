#pragma once

#include "platform/win32/WinTypes.h"

#include <d3d12.h>

#include <cstdint>

namespace d3d12vk
{

// Where a subresource index points: (mip, array slice, plane).
struct SubresourceLocation
{
    std::uint32_t mip;
    std::uint32_t layer;
    std::uint32_t plane;
};

std::uint16_t MipLevelCount(const D3D12_RESOURCE_DESC& desc);
std::uint32_t ArrayLayerCount(const D3D12_RESOURCE_DESC& desc);
std::uint32_t PlaneCount(const D3D12_RESOURCE_DESC& desc);
std::uint32_t SubresourceCount(const D3D12_RESOURCE_DESC& desc);
SubresourceLocation LocateSubresource(const D3D12_RESOURCE_DESC& desc, std::uint32_t subresource);

// Direct3D 12's copyable-footprint rules: rows padded to 256 bytes, each subresource starting on
// a 512-byte boundary. False (with every output set to its "invalid" value) for a description
// the layer cannot lay out: an unknown format or a range outside the resource.
bool ComputeCopyableFootprints(const D3D12_RESOURCE_DESC& desc, std::uint32_t firstSubresource,
                               std::uint32_t subresourceCount, std::uint64_t baseOffset,
                               D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                               UINT64* totalBytes);

} // namespace d3d12vk
