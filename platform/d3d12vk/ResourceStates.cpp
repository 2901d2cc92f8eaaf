#include "platform/d3d12vk/ResourceStates.h"

namespace d3d12vk
{

VkImageLayout LayoutForState(D3D12_RESOURCE_STATES state, bool depth)
{
    if (state == D3D12_RESOURCE_STATE_RENDER_TARGET && !depth)
    {
        return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    if (state == D3D12_RESOURCE_STATE_DEPTH_WRITE && depth)
    {
        return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    }
    return VK_IMAGE_LAYOUT_GENERAL;
}

} // namespace d3d12vk
