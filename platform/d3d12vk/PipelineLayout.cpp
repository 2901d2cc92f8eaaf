#include "platform/d3d12vk/PipelineLayout.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/RootSignature.h"

#include <algorithm>
#include <map>
#include <string>

namespace d3d12vk
{
namespace
{

const char* StageName(VkShaderStageFlags stage)
{
    switch (stage)
    {
    case VK_SHADER_STAGE_VERTEX_BIT:
        return "vertex";
    case VK_SHADER_STAGE_FRAGMENT_BIT:
        return "pixel";
    case VK_SHADER_STAGE_COMPUTE_BIT:
        return "compute";
    default:
        return "other";
    }
}

bool Contains(std::uint32_t base, std::uint32_t count, std::uint32_t reg)
{
    return reg >= base && (count == UINT_MAX || reg - base < count);
}

// Finds the root argument feeding (class, register, space); false when there is none.
bool FindSource(const RootSignatureLayout& layout, char registerClass, std::uint32_t reg, std::uint32_t space,
                BindingSlot& slot)
{
    for (std::uint32_t i = 0; i < layout.parameters.size(); ++i)
    {
        const RootSignatureLayout::Parameter& parameter = layout.parameters[i];
        slot.rootIndex = i;
        switch (parameter.type)
        {
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            if (registerClass == 'b' && parameter.constants.ShaderRegister == reg &&
                parameter.constants.RegisterSpace == space)
            {
                slot.source = BindingSource::RootConstants;
                return true;
            }
            break;
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV:
        {
            const char wanted = parameter.type == D3D12_ROOT_PARAMETER_TYPE_CBV   ? 'b'
                                : parameter.type == D3D12_ROOT_PARAMETER_TYPE_SRV ? 't'
                                                                                  : 'u';
            if (registerClass == wanted && parameter.descriptor.ShaderRegister == reg &&
                parameter.descriptor.RegisterSpace == space)
            {
                slot.source = BindingSource::RootDescriptor;
                return true;
            }
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
        {
            std::uint32_t offset = 0;
            for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            {
                if (range.OffsetInDescriptorsFromTableStart != D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND)
                {
                    offset = range.OffsetInDescriptorsFromTableStart;
                }
                const char wanted = range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_CBV   ? 'b'
                                    : range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SRV ? 't'
                                    : range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_UAV ? 'u'
                                                                                         : 's';
                if (registerClass == wanted && range.RegisterSpace == space &&
                    Contains(range.BaseShaderRegister, range.NumDescriptors, reg))
                {
                    slot.source = BindingSource::Table;
                    slot.tableOffset = offset + (reg - range.BaseShaderRegister);
                    return true;
                }
                if (range.NumDescriptors != UINT_MAX)
                {
                    offset += range.NumDescriptors;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    if (registerClass == 's')
    {
        for (std::uint32_t i = 0; i < layout.staticSamplers.size(); ++i)
        {
            if (layout.staticSamplers[i].ShaderRegister == reg &&
                layout.staticSamplers[i].RegisterSpace == space)
            {
                slot.source = BindingSource::StaticSampler;
                slot.rootIndex = i;
                return true;
            }
        }
    }
    return false;
}

bool TypeFits(const RootSignatureLayout& layout, const BindingSlot& slot)
{
    if (slot.source == BindingSource::RootConstants)
    {
        return slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    }
    if (slot.source == BindingSource::RootDescriptor)
    {
        return layout.parameters[slot.rootIndex].type == D3D12_ROOT_PARAMETER_TYPE_CBV
                   ? slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                   : slot.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    }
    return true;
}

} // namespace

HRESULT BuildPipelineLayout(Device& device, const RootSignature& rootSignature,
                            const std::vector<const SpirvReflection*>& stages, PipelineLayout& out)
{
    const RootSignatureLayout& layout = rootSignature.Layout();
    // (set, binding) -> slot and the stages using it
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<BindingSlot, VkShaderStageFlags>> slots;
    for (const SpirvReflection* stage : stages)
    {
        for (const SpirvBinding& binding : stage->bindings)
        {
            const char registerClass = binding.binding >= uavBindingShift       ? 'u'
                                       : binding.binding >= samplerBindingShift ? 's'
                                       : binding.binding >= srvBindingShift     ? 't'
                                                                                : 'b';
            const std::uint32_t shift = registerClass == 'u'   ? uavBindingShift
                                        : registerClass == 's' ? samplerBindingShift
                                        : registerClass == 't' ? srvBindingShift
                                                               : cbvBindingShift;
            const std::uint32_t reg = binding.binding - shift;
            BindingSlot slot;
            slot.set = binding.set;
            slot.binding = binding.binding;
            slot.type = binding.type;
            slot.count = binding.count;
            slot.viewType = binding.viewType;
            if (!FindSource(layout, registerClass, reg, binding.set, slot))
            {
                return Fail(E_INVALIDARG,
                            "the %s shader uses register %c%u, space %u, which the root signature lacks",
                            StageName(stage->stage), registerClass, reg, binding.set);
            }
            if (!TypeFits(layout, slot))
            {
                return Fail(E_INVALIDARG,
                            "the %s shader's register %c%u, space %u, is not the kind of resource its root "
                            "parameter %u binds",
                            StageName(stage->stage), registerClass, reg, binding.set, slot.rootIndex);
            }
            auto [entry, inserted] = slots.try_emplace({binding.set, binding.binding}, slot, stage->stage);
            if (!inserted)
            {
                if (entry->second.first.type != slot.type)
                {
                    return Fail(E_INVALIDARG,
                                "register %c%u, space %u, is a different kind of resource in two stages",
                                registerClass, reg, binding.set);
                }
                entry->second.second |= stage->stage;
            }
        }
    }

    std::uint32_t setCount = 0;
    for (const auto& [key, entry] : slots)
    {
        setCount = std::max(setCount, key.first + 1);
    }
    const VkDevice vk = device.Vulkan().Handle();
    for (std::uint32_t set = 0; set < setCount; ++set)
    {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        std::vector<VkSampler> immutable;
        immutable.reserve(slots.size());
        for (const auto& [key, entry] : slots)
        {
            if (key.first != set)
            {
                continue;
            }
            const BindingSlot& slot = entry.first;
            VkDescriptorSetLayoutBinding binding{};
            binding.binding = slot.binding;
            binding.descriptorType = slot.type;
            binding.descriptorCount = slot.count;
            binding.stageFlags = entry.second;
            if (slot.source == BindingSource::StaticSampler)
            {
                immutable.push_back(rootSignature.StaticSampler(slot.rootIndex));
                binding.pImmutableSamplers = &immutable.back();
            }
            bindings.push_back(binding);
        }
        VkDescriptorSetLayoutCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = static_cast<uint32_t>(bindings.size());
        info.pBindings = bindings.data();
        VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
        const VkResult result = vkCreateDescriptorSetLayout(vk, &info, nullptr, &setLayout);
        if (result != VK_SUCCESS)
        {
            DestroyPipelineLayout(vk, out);
            return Fail(ToHresult(result), "vkCreateDescriptorSetLayout failed (%d)", result);
        }
        out.sets.push_back(setLayout);
    }
    for (const auto& [key, entry] : slots)
    {
        if (entry.first.source != BindingSource::StaticSampler)
        {
            out.slots.push_back(entry.first);
        }
    }
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<uint32_t>(out.sets.size());
    info.pSetLayouts = out.sets.data();
    const VkResult result = vkCreatePipelineLayout(vk, &info, nullptr, &out.layout);
    if (result != VK_SUCCESS)
    {
        DestroyPipelineLayout(vk, out);
        return Fail(ToHresult(result), "vkCreatePipelineLayout failed (%d)", result);
    }
    return S_OK;
}

void DestroyPipelineLayout(VkDevice device, PipelineLayout& layout)
{
    vkDestroyPipelineLayout(device, layout.layout, nullptr);
    for (VkDescriptorSetLayout set : layout.sets)
    {
        vkDestroyDescriptorSetLayout(device, set, nullptr);
    }
    layout = {};
}

} // namespace d3d12vk
