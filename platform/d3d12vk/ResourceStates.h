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

// The pipeline stages and memory accesses a resource in a Direct3D 12 state may be used by: a
// transition waits for the accesses of its state before and makes its writes visible to those of
// its state after. A combined state is the union of its parts. COMMON (which is also PRESENT)
// allows implicit promotion to several states and a state nobody maps here is used by no
// narrower set of stages, so both stand for any use (AnyUseScope).
struct StateScope
{
    VkPipelineStageFlags2 stages = VK_PIPELINE_STAGE_2_NONE;
    VkAccessFlags2 access = VK_ACCESS_2_NONE;

    StateScope& operator|=(const StateScope& other)
    {
        stages |= other.stages;
        access |= other.access;
        return *this;
    }
    bool operator==(const StateScope&) const = default;
};

StateScope ScopeForState(D3D12_RESOURCE_STATES state);

// Any access by any command of the layer: every stage its commands run in, memory reads and writes.
StateScope AnyUseScope();

// The scope of a UAV barrier: shader storage writes before it, storage reads and writes after it,
// in every shader stage.
StateScope UnorderedAccessScope();

} // namespace d3d12vk
