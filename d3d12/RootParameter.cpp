/*
 * Derives from each platform root parameter the list of shader registers it covers, which the
 * layout uses to find a parameter by register. Constants and root descriptors cover one register
 * each, while a table gains its registers range by range.
 */
#include "d3d12/RootParameter.h"

RootConstantsParameter::RootConstantsParameter(const D3D12_ROOT_PARAMETER1& parameter)
    : RootParameter(parameter)
{
    bindings.push_back({static_cast<uint16_t>(parameter.Constants.ShaderRegister),
                        static_cast<uint16_t>(parameter.Constants.RegisterSpace),
                        RootBinding::kConstantBuffer});
}

RootDescriptorParameter::RootDescriptorParameter(const D3D12_ROOT_PARAMETER1& parameter)
    : RootParameter(parameter)
{
    // CBV is the starting assumption; only SRV and UAV change it.
    uint8_t kind = RootBinding::kConstantBuffer;
    if (parameter.ParameterType == D3D12_ROOT_PARAMETER_TYPE_SRV)
    {
        kind = RootBinding::kShaderResource;
    }
    else if (parameter.ParameterType == D3D12_ROOT_PARAMETER_TYPE_UAV)
    {
        kind = RootBinding::kUnorderedAccess;
    }
    bindings.push_back({static_cast<uint16_t>(parameter.Descriptor.ShaderRegister),
                        static_cast<uint16_t>(parameter.Descriptor.RegisterSpace), kind});
}

RootDescriptorTableParameter::RootDescriptorTableParameter(const D3D12_ROOT_PARAMETER1& parameter)
    : RootParameter(parameter)
{
    // The base copied the caller's range pointer. It is cleared here so that the table describes
    // only ranges added through AddRange.
    this->parameter.DescriptorTable.NumDescriptorRanges = 0;
    this->parameter.DescriptorTable.pDescriptorRanges = nullptr;
}

void RootDescriptorTableParameter::AddRange(const RootDescriprorTableRange& range)
{
    const D3D12_DESCRIPTOR_RANGE1& desc = range.GetRange();
    ranges.push_back(desc);
    // One binding per descriptor: base register 3 with 2 descriptors covers registers 3 and 4.
    for (UINT k = 0; k < desc.NumDescriptors; ++k)
    {
        bindings.push_back({static_cast<uint16_t>(desc.BaseShaderRegister + k),
                            static_cast<uint16_t>(desc.RegisterSpace), range.GetKind()});
    }
    // Set again after each addition, because a growing vector may move its storage and leave the
    // old pointer dangling.
    parameter.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(ranges.size());
    parameter.DescriptorTable.pDescriptorRanges = ranges.data();
}
