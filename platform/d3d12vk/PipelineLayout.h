#pragma once

#include "platform/d3d12vk/SpirvReflection.h"
#include "platform/d3d12vk/SpirvRewrite.h"
#include "platform/win32/WinTypes.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace d3d12vk
{

class Device;
class RootSignature;

// Register convention shared with the shader build: register(xN, spaceS) is set S and binding
// N plus the class's shift.
constexpr std::uint32_t kCbvBindingShift = 0;
constexpr std::uint32_t kSrvBindingShift = 32;
constexpr std::uint32_t kSamplerBindingShift = 64;
constexpr std::uint32_t kUavBindingShift = 96;

enum class BindingSource : std::uint8_t
{
    RootConstants,
    RootDescriptor,
    Table,
    StaticSampler,
};

// One shader binding and the root argument that feeds it.
struct BindingSlot
{
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    std::uint32_t count = 1;
    VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D;
    BindingSource source = BindingSource::Table;
    std::uint32_t rootIndex = 0;
    std::uint32_t tableOffset = 0; // descriptors from the table's start to the binding's first one
    // A sampler binding read only by ordinary sampling: it takes the sampler without its
    // comparison, which Vulkan does not allow there and Direct3D 12 ignores.
    bool plainSampler = false;
};

// A pipeline's layout: one set, with a binding per root argument (and register within a table)
// that the shaders use, so that a register may stand for different arguments in two stages.
struct PipelineLayout
{
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayout> sets;
    std::vector<BindingSlot> slots;
};

// Fails (E_INVALIDARG and a message naming the register) when a shader uses a register the root
// signature does not provide to its stage, or provides as a different kind of resource.
// `rewrites` gets, per stage, where its resources went.
HRESULT BuildPipelineLayout(Device& device, const RootSignature& rootSignature,
                            const std::vector<const SpirvReflection*>& stages, PipelineLayout& out,
                            std::vector<SpirvRewrite>& rewrites);
void DestroyPipelineLayout(VkDevice device, PipelineLayout& layout);

} // namespace d3d12vk
