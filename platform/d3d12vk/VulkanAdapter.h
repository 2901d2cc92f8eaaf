#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

// What D3D12CreateDevice asks of the adapter it is given: the UUID of the Vulkan physical device
// the adapter stands for. The DXGI layer's adapters implement it.
MIDL_INTERFACE("5a1e8b0c-3d27-4f6e-9c41-7b2d0e9f6a13")
IVulkanAdapter : public IUnknown
{
public:
    virtual const std::uint8_t* STDMETHODCALLTYPE GetVulkanDeviceUuid() = 0;
};
__CRT_UUID_DECL(IVulkanAdapter, 0x5a1e8b0c, 0x3d27, 0x4f6e, 0x9c, 0x41, 0x7b, 0x2d, 0x0e, 0x9f, 0x6a, 0x13)
