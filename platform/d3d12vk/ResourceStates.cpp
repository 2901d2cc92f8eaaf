/*
 * Translates Direct3D 12 resource states into the image layouts and the stage and access masks
 * that Vulkan barriers need. One table pairs state bits with their scopes; ScopeForState merges
 * the entries a state matches into a union and falls back to the widest scope when a bit has no
 * entry. Layouts are chosen apart from the table, by exact comparison. The tables are constants,
 * so results depend on the arguments alone.
 */
#include "platform/d3d12vk/ResourceStates.h"

#include <cstdint>
#include <utility>

namespace d3d12vk
{
namespace
{

// The pre-rasterization bit stands for the vertex, tessellation, geometry, task and mesh shader
// stages together.
constexpr VkPipelineStageFlags2 kShaderStages = VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT |
                                                VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                                VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
// Depth and stencil may be accessed in the early or the late tests, depending on the pipeline and
// its shader, so a barrier has to name both.
constexpr VkPipelineStageFlags2 kFragmentTests =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
// Every stage a command of the layer runs in, named one by one: drivers that see ALL_COMMANDS
// may drain more than these.
constexpr VkPipelineStageFlags2 kLayerStages =
    VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT |
    VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | kShaderStages | kFragmentTests |
    VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
// The generic memory bits cover whatever accesses the listed stages can make, so this can stand in
// for a state that has no entry in kScopes.
constexpr StateScope kEverything{kLayerStages, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT};

// Each state bit and who uses a resource in it. Clears of render targets and depth buffers are
// load operations of a rendering pass, so they are attachment accesses too.
constexpr std::pair<std::uint32_t, StateScope> kScopes[] = {
    {D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
     {VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | kShaderStages,
      VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_UNIFORM_READ_BIT}},
    {D3D12_RESOURCE_STATE_INDEX_BUFFER, {VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT, VK_ACCESS_2_INDEX_READ_BIT}},
    {D3D12_RESOURCE_STATE_RENDER_TARGET,
     {VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
      VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT}},
    {D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
     {kShaderStages, VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT}},
    {D3D12_RESOURCE_STATE_DEPTH_WRITE,
     {kFragmentTests,
      VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT}},
    {D3D12_RESOURCE_STATE_DEPTH_READ, {kFragmentTests, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT}},
    {D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
     {VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
      VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT}},
    {D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
     {VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
      VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT}},
    {D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT,
     {VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT, VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT}},
    {D3D12_RESOURCE_STATE_COPY_DEST, {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT}},
    {D3D12_RESOURCE_STATE_COPY_SOURCE, {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT}},
    {D3D12_RESOURCE_STATE_RESOLVE_DEST,
     {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT}},
    {D3D12_RESOURCE_STATE_RESOLVE_SOURCE,
     {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT}},
};

} // namespace

// The state is compared whole, not bit by bit: DEPTH_READ, or a combination such as DEPTH_READ |
// PIXEL_SHADER_RESOURCE, falls through to GENERAL. The depth flag must agree too, so RENDER_TARGET
// with depth set also gives GENERAL.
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

// Strikes out each bit found in the table; what is left decides between the union and the
// fallback. GENERIC_READ, 0xAC3, matches the entries for 0x1, 0x2, 0x40, 0x80, 0x200 and 0x800 and
// ends with rest at 0. With STREAM_OUT, 0x100, added, rest stays nonzero and kEverything is
// returned.
StateScope ScopeForState(D3D12_RESOURCE_STATES state)
{
    std::uint32_t rest = static_cast<std::uint32_t>(state);
    // COMMON is 0, so no table bit would match it and the loop would end with an empty scope,
    // which waits for nothing.
    if (rest == D3D12_RESOURCE_STATE_COMMON)
    {
        return kEverything;
    }
    StateScope scope;
    for (const auto& [bit, bitScope] : kScopes)
    {
        if (rest & bit)
        {
            scope |= bitScope;
            rest &= ~bit;
        }
    }
    // Stream output, shading-rate images, ray tracing and video: no narrower scope.
    return rest == 0 ? scope : kEverything;
}

StateScope AnyUseScope()
{
    return kEverything;
}

StateScope UnorderedAccessScope()
{
    return {kShaderStages, VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT};
}

} // namespace d3d12vk
