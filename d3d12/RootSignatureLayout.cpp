/*
 * Copies a root signature description into owned storage and indexes it for descriptor staging.
 * One pass over the parameters fills the table masks, descriptor counts, size and register lookup,
 * all keyed by the root parameter's index. The description handed back points into this storage,
 * so it does not depend on the caller's arrays. Each new description starts by clearing the
 * previous one.
 */
#include "d3d12/RootSignatureLayout.h"

#include <climits>
#include <stdexcept>

void RootSignatureLayout::Clear()
{
    bindingToParameter.clear();
    descriptorTableParameters.clear();
    descriptorParameters.clear();
    constantsParameters.clear();
    staticSamplers.clear();
    rootParameters.clear();
    for (uint32_t& count : numDescriptorsPerTable)
    {
        count = 0;
    }
    samplerTableBitMask = 0;
    descriptorTableBitMask = 0;
    sizeInBytes = 0;
    flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
}

namespace
{

// Picks the class that carries the register kind for the range type. An unknown type throws, so
// the result is never null.
std::unique_ptr<RootDescriprorTableRange> MakeRange(const D3D12_DESCRIPTOR_RANGE1& range)
{
    switch (range.RangeType)
    {
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV:
        return std::make_unique<CBDescriptorTableRange>(range);
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV:
        return std::make_unique<SRDescriptorTableRange>(range);
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV:
        return std::make_unique<UADescriptorTableRange>(range);
    case D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER:
        return std::make_unique<SamplerDescriptorTableRange>(range);
    }
    throw std::invalid_argument("Unknown descriptor range type.");
}

} // namespace

void RootSignatureLayout::SetRootSignatureDesc(const D3D12_ROOT_SIGNATURE_DESC1& desc)
{
    Clear();
    // Checked before the loop because each parameter needs its own bit in a 32-bit mask and a slot
    // in the per-table counts. The layout has already been cleared when this throws.
    if (desc.NumParameters > kMaxRootParameters)
    {
        throw std::length_error("A root signature holds at most 32 parameters.");
    }
    rootParameters.reserve(desc.NumParameters);

    for (uint32_t i = 0; i < desc.NumParameters; ++i)
    {
        const D3D12_ROOT_PARAMETER1& parameter = desc.pParameters[i];
        // Parameter 2, for example, gets bit 4.
        const uint32_t bit = 1u << i;
        const RootParameter* built = nullptr;

        switch (parameter.ParameterType)
        {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
        {
            // Sizes follow the D3D12 root argument costs: 4 bytes for a table, 8 for a root
            // descriptor and 4 per constant. A table, a root CBV and four constants make 4 + 8 +
            // 16 = 28 bytes.
            sizeInBytes += 4;
            const D3D12_ROOT_DESCRIPTOR_TABLE1& table = parameter.DescriptorTable;
            if (table.NumDescriptorRanges > 0)
            {
                // The first range decides for the whole table, since D3D12 does not let samplers
                // share a table with other range types. A table without ranges enters neither
                // mask.
                if (table.pDescriptorRanges[0].RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER)
                {
                    samplerTableBitMask |= bit;
                }
                else
                {
                    descriptorTableBitMask |= bit;
                }
            }
            auto tableParameter = std::make_unique<RootDescriptorTableParameter>(parameter);
            uint32_t numDescriptors = 0;
            for (UINT r = 0; r < table.NumDescriptorRanges; ++r)
            {
                const D3D12_DESCRIPTOR_RANGE1& range = table.pDescriptorRanges[r];
                // UINT_MAX is how D3D12 marks an unbounded range; it has no finite count to add up
                // or to expand into bindings.
                if (range.NumDescriptors == UINT_MAX)
                {
                    throw std::invalid_argument("Unbounded descriptor ranges are not supported.");
                }
                // The temporary range object lives until the call ends, which is enough because
                // AddRange copies what it needs.
                tableParameter->AddRange(*MakeRange(range));
                numDescriptors += range.NumDescriptors;
            }
            // Ranges of 3 and 2 descriptors give the table a count of 5.
            numDescriptorsPerTable[i] = numDescriptors;
            built = tableParameter.get();
            // Moving the pointer into the container leaves the table object where it is, so both
            // `built` and the range pointer in its description stay valid.
            descriptorTableParameters.push_back(std::move(tableParameter));
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV:
            sizeInBytes += 8;
            descriptorParameters.emplace_back(parameter);
            built = &descriptorParameters.back();
            break;
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            sizeInBytes += 4 * parameter.Constants.Num32BitValues;
            constantsParameters.emplace_back(parameter);
            built = &constantsParameters.back();
            break;
        }
        if (built)
        {
            for (const RootBinding& binding : built->GetBindings())
            {
                // If two parameters cover the same register, space and kind, the later one wins
                // the lookup.
                bindingToParameter[binding] = i;
            }
            // The built parameter's description is stored, not the caller's, because for a table
            // it points at the owned ranges.
            rootParameters.push_back(built->GetParameter());
        }
        else
        {
            rootParameters.push_back(parameter);
        }
    }

    staticSamplers.assign(desc.pStaticSamplers, desc.pStaticSamplers + desc.NumStaticSamplers);
    flags = desc.Flags;
}

// The result borrows this object's arrays, so it must be used before the layout is cleared,
// refilled or destroyed.
D3D12_VERSIONED_ROOT_SIGNATURE_DESC RootSignatureLayout::GetRootSignatureDesc() const
{
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC versioned = {};
    versioned.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
    versioned.Desc_1_1.NumParameters = static_cast<UINT>(rootParameters.size());
    versioned.Desc_1_1.pParameters = rootParameters.empty() ? nullptr : rootParameters.data();
    versioned.Desc_1_1.NumStaticSamplers = static_cast<UINT>(staticSamplers.size());
    versioned.Desc_1_1.pStaticSamplers = staticSamplers.empty() ? nullptr : staticSamplers.data();
    versioned.Desc_1_1.Flags = flags;
    return versioned;
}

uint32_t RootSignatureLayout::GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE heapType) const
{
    switch (heapType)
    {
    case D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV:
        return descriptorTableBitMask;
    case D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER:
        return samplerTableBitMask;
    // RTV and DSV heaps are not bound through root tables, so no parameter bit applies.
    default:
        return 0;
    }
}

// Gives 0 for an index out of range, and also for parameters that are not tables, whose counts
// stay as Clear left them.
uint32_t RootSignatureLayout::GetNumDescriptors(uint32_t rootIndex) const
{
    return rootIndex < kMaxRootParameters ? numDescriptorsPerTable[rootIndex] : 0;
}

// Returns the root parameter index, or -1 if no parameter covers the register. Static samplers are
// not entered in this lookup.
int32_t RootSignatureLayout::FindParameter(const RootBinding& binding) const
{
    const auto it = bindingToParameter.find(binding);
    return it == bindingToParameter.end() ? -1 : static_cast<int32_t>(it->second);
}
