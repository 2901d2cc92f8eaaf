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

// A TYPELESS resource used as a depth buffer is created with the depth format of its family.
VkFormat DepthFormatFor(DXGI_FORMAT format);

} // namespace d3d12vk
