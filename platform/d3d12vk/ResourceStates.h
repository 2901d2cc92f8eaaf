#pragma once

#include "platform/win32/WinTypes.h"

#include <d3d12.h>
#include <vulkan/vulkan.h>

namespace d3d12vk
{

// The image layout an image has while in a Direct3D 12 state. Only the attachment states get
// their own layouts; every other state is GENERAL, which every access allows. That keeps
// Direct3D 12's implicit promotion from COMMON to copy and shader states correct without the
// layer tracking states itself.
VkImageLayout LayoutForState(D3D12_RESOURCE_STATES state, bool depth);

} // namespace d3d12vk
