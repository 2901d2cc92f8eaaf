/*
 * Builds a Vulkan pipeline layout holding just the bindings that the given shader stages use,
 * resolved against a root signature. For each reflected binding, BuildPipelineLayout recovers the
 * HLSL register, FindSource looks up the root argument behind it, TypeFits checks the kind of
 * resource, and Place merges it into a list shared by all stages. Place also reports the new set
 * and binding, which go into that stage's SpirvRewrite. The merged list then becomes at most one
 * descriptor set layout, set 0. Mismatches fail before the first Vulkan object is made.
 */
#include "platform/d3d12vk/PipelineLayout.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/RootSignature.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace d3d12vk
{
namespace
{

// Names a stage for the error messages, using Direct3D's "pixel" for Vulkan's fragment stage.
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

// A count of UINT_MAX marks an unbounded range. Testing reg >= base first keeps reg - base from
// wrapping, and subtracting avoids the overflow that base + count could hit. With base 4 and count
// 3, register 6 fits (2 < 3) and 7 does not (3 < 3 fails).
bool Contains(std::uint32_t base, std::uint32_t count, std::uint32_t reg)
{
    return reg >= base && (count == UINT_MAX || reg - base < count);
}

// Compute pipelines see every root argument whatever its visibility.
bool Visible(D3D12_SHADER_VISIBILITY visibility, VkShaderStageFlagBits stage)
{
    switch (visibility)
    {
    case D3D12_SHADER_VISIBILITY_ALL:
        return true;
    case D3D12_SHADER_VISIBILITY_VERTEX:
        return stage == VK_SHADER_STAGE_VERTEX_BIT || stage == VK_SHADER_STAGE_COMPUTE_BIT;
    case D3D12_SHADER_VISIBILITY_PIXEL:
        return stage == VK_SHADER_STAGE_FRAGMENT_BIT || stage == VK_SHADER_STAGE_COMPUTE_BIT;
    default:
        // Visibility to another stage, such as hull or geometry, hides the argument from vertex
        // and pixel shaders.
        return stage == VK_SHADER_STAGE_COMPUTE_BIT;
    }
}

// Finds the root argument visible to `stage` feeding (class, register, space); false when there
// is none.
bool FindSource(const RootSignatureLayout& layout, VkShaderStageFlagBits stage, char registerClass,
                std::uint32_t reg, std::uint32_t space, BindingSlot& slot)
{
    // The first match in parameter order wins. The loop writes slot.rootIndex for each visible
    // parameter it tries, so after a false return that field is a leftover and must not be used.
    for (std::uint32_t i = 0; i < layout.parameters.size(); ++i)
    {
        const RootSignatureLayout::Parameter& parameter = layout.parameters[i];
        if (!Visible(parameter.visibility, stage))
        {
            continue;
        }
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
            // Running position in the table, counted in descriptors. If a range of 3 SRVs is
            // followed by an appended UAV range starting at u5, then u6 lands at 3 + (6 - 5) = 4.
            std::uint32_t offset = 0;
            for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            {
                // An explicit offset restarts the running count, and appended ranges after it
                // continue from there.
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
                // An unbounded range has no end to continue from. Adding its UINT_MAX would wrap
                // the offset around to one less than before.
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
    // Static samplers are tried after the root parameters. For them rootIndex is an index into
    // layout.staticSamplers instead of layout.parameters, so read slot.source before using it.
    if (registerClass == 's')
    {
        for (std::uint32_t i = 0; i < layout.staticSamplers.size(); ++i)
        {
            if (layout.staticSamplers[i].ShaderRegister == reg &&
                layout.staticSamplers[i].RegisterSpace == space &&
                Visible(layout.staticSamplers[i].ShaderVisibility, stage))
            {
                slot.source = BindingSource::StaticSampler;
                slot.rootIndex = i;
                return true;
            }
        }
    }
    return false;
}

// Root constants and root descriptors can feed only buffers: constants and a root CBV need a
// uniform buffer, a root SRV or UAV a storage buffer. A texture declared at a root SRV's register
// is thus refused. Tables and static samplers pass unchecked. Call it after FindSource has
// succeeded, as it relies on source and rootIndex.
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

// What one binding of the layout stands for: a root argument (a table's by its offset), and for
// samplers whether the comparison is dropped.
struct BindingKey
{
    // Needed in the key because rootIndex alone is ambiguous: 0 can mean root parameter 0 or
    // static sampler 0.
    BindingSource source;
    std::uint32_t rootIndex;
    std::uint32_t tableOffset;
    bool plainSampler;

    bool operator<(const BindingKey& other) const
    {
        return std::tie(source, rootIndex, tableOffset, plainSampler) <
               std::tie(other.source, other.rootIndex, other.tableOffset, other.plainSampler);
    }
};

// One binding of the merged layout, with the stages that use it gathered as Place meets them.
struct LayoutBinding
{
    BindingSlot slot;
    VkShaderStageFlags stages = 0;
};

// The layout's binding for `slot`, added on first use; false when a stage already uses it as
// another kind of resource.
bool Place(const BindingSlot& slot, VkShaderStageFlagBits stage, std::map<BindingKey, std::uint32_t>& places,
           std::vector<LayoutBinding>& bindings, SpirvRewrite::Place& place)
{
    const BindingKey key{slot.source, slot.rootIndex, slot.tableOffset, slot.plainSampler};
    // The value stored for a key is both its index in `bindings` and its Vulkan binding number, so
    // the third distinct key gets 2. For a known key try_emplace changes nothing and returns the
    // earlier number. Entries must never be removed or reordered, or the numbers already written
    // into rewrites would go wrong.
    const auto [found, added] = places.try_emplace(key, static_cast<std::uint32_t>(bindings.size()));
    if (added)
    {
        bindings.push_back({slot, 0});
        bindings.back().slot.binding = found->second;
    }
    LayoutBinding& binding = bindings[found->second];
    if (binding.slot.type != slot.type)
    {
        return false;
    }
    // Stages may declare arrays of different lengths over the same argument; the longest wins, so
    // 4 in one and 8 in another give 8.
    binding.slot.count = std::max(binding.slot.count, slot.count);
    binding.stages |= stage;
    place = {0, found->second};
    return true;
}

} // namespace

// `out` should come in empty, since slots and sets are appended to it and each set it holds goes
// into the pipeline layout. On success it owns the Vulkan objects until DestroyPipelineLayout. A
// register mismatch leaves `out` untouched, but `rewrites` may then be partly filled.
HRESULT BuildPipelineLayout(Device& device, const RootSignature& rootSignature,
                            const std::vector<const SpirvReflection*>& stages, PipelineLayout& out,
                            std::vector<SpirvRewrite>& rewrites)
{
    const RootSignatureLayout& layout = rootSignature.Layout();
    std::map<BindingKey, std::uint32_t> places;
    std::vector<LayoutBinding> bindings;
    // One rewrite per stage, at the same index as in `stages`; whatever the vector held before is
    // dropped.
    rewrites.assign(stages.size(), {});
    for (std::size_t s = 0; s < stages.size(); ++s)
    {
        const SpirvReflection* stage = stages[s];
        for (const SpirvBinding& binding : stage->bindings)
        {
            // The shader's binding number carries the register class as an offset, and its set
            // number is the register space. Testing from the UAV shift down works only while the
            // shifts rise in the order SRV, sampler, UAV. Binding kSrvBindingShift + 3 in set 1
            // reads back as t3, space 1.
            const char registerClass = binding.binding >= kUavBindingShift       ? 'u'
                                       : binding.binding >= kSamplerBindingShift ? 's'
                                       : binding.binding >= kSrvBindingShift     ? 't'
                                                                                 : 'b';
            const std::uint32_t shift = registerClass == 'u'   ? kUavBindingShift
                                        : registerClass == 's' ? kSamplerBindingShift
                                        : registerClass == 't' ? kSrvBindingShift
                                                               : kCbvBindingShift;
            const std::uint32_t reg = binding.binding - shift;
            BindingSlot slot;
            slot.type = binding.type;
            slot.count = binding.count;
            slot.viewType = binding.viewType;
            if (!FindSource(layout, stage->stage, registerClass, reg, binding.set, slot))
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
            // A sampler read both ways gets a second, plain binding for its ordinary sampling.
            slot.plainSampler = binding.samplerUse == SpirvModule::kPlainSampling;
            bool placed =
                Place(slot, stage->stage, places, bindings, rewrites[s].resources[binding.variable]);
            // The first Place call used the comparison key, because samplerUse was not equal to
            // plain sampling alone. Setting plainSampler gives a different key, so the same
            // register takes two bindings: one recorded in resources, the other in plainSamplers.
            if (placed &&
                binding.samplerUse == (SpirvModule::kPlainSampling | SpirvModule::kComparisonSampling))
            {
                slot.plainSampler = true;
                placed =
                    Place(slot, stage->stage, places, bindings, rewrites[s].plainSamplers[binding.variable]);
            }
            if (!placed)
            {
                return Fail(E_INVALIDARG,
                            "register %c%u, space %u, is a different kind of resource in two stages",
                            registerClass, reg, binding.set);
            }
        }
    }

    const VkDevice vk = device.Vulkan().Handle();
    if (!bindings.empty())
    {
        std::vector<VkDescriptorSetLayoutBinding> setBindings;
        std::vector<VkSampler> immutable;
        // The set bindings point into this vector, so it must not reallocate while it grows.
        // bindings.size() is enough, as each entry adds at most one sampler.
        immutable.reserve(bindings.size());
        for (const LayoutBinding& entry : bindings)
        {
            const BindingSlot& slot = entry.slot;
            VkDescriptorSetLayoutBinding binding{};
            binding.binding = slot.binding;
            binding.descriptorType = slot.type;
            binding.descriptorCount = slot.count;
            binding.stageFlags = entry.stages;
            // Immutable samplers are part of the set layout and need no descriptor written, so
            // they are left out of out.slots. A position in out.slots can therefore differ from
            // the binding number; use slot.binding.
            if (slot.source == BindingSource::StaticSampler)
            {
                immutable.push_back(slot.plainSampler ? rootSignature.PlainStaticSampler(slot.rootIndex)
                                                      : rootSignature.StaticSampler(slot.rootIndex));
                binding.pImmutableSamplers = &immutable.back();
            }
            else
            {
                out.slots.push_back(slot);
            }
            setBindings.push_back(binding);
        }
        VkDescriptorSetLayoutCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = static_cast<uint32_t>(setBindings.size());
        info.pBindings = setBindings.data();
        VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
        const VkResult result = vkCreateDescriptorSetLayout(vk, &info, nullptr, &setLayout);
        if (result != VK_SUCCESS)
        {
            // Also drops the slots appended above, so a failed build leaves `out` blank.
            DestroyPipelineLayout(vk, out);
            return Fail(ToHresult(result), "vkCreateDescriptorSetLayout failed (%d)", result);
        }
        out.sets.push_back(setLayout);
    }
    // With no bindings there is no set either, and the pipeline layout is created with a set count
    // of 0.
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<uint32_t>(out.sets.size());
    info.pSetLayouts = out.sets.data();
    const VkResult result = vkCreatePipelineLayout(vk, &info, nullptr, &out.layout);
    if (result != VK_SUCCESS)
    {
        // The set layout made just before is already in out.sets, so it is released here too.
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
    // Forgets the destroyed handles along with the slots, so the object can be passed to
    // BuildPipelineLayout again.
    layout = {};
}

} // namespace d3d12vk
