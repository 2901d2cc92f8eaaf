#pragma once

#include "platform/win32/WinTypes.h"

#include <dxgiformat.h>
#include <vulkan/vulkan.h>

#include <cstdint>

namespace d3d12vk
{

struct FormatInfo
{
    DXGI_FORMAT dxgi;
    VkFormat vulkan; // for TYPELESS formats: the format the image is created with (mutable)
    std::uint32_t blockBytes;
    std::uint32_t blockSize; // 4 for block-compressed formats, else 1
    bool typeless;
    bool depth;
    bool stencil;
};

// The formats the layer supports; null for any other.
const FormatInfo* FindFormat(DXGI_FORMAT format);

// A TYPELESS resource used as a depth buffer is created with the depth format of its family, as
// the device supports it: the 24-bit depth family falls back to D32_SFLOAT_S8_UINT without D24S8.
VkFormat DepthFormatFor(DXGI_FORMAT format, VkPhysicalDevice physical);

} // namespace d3d12vk
