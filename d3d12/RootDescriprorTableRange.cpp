/*
 * Maps each D3D12 range type to the register kind bit used in root bindings. A value outside the
 * four handled types gives 0, which matches none of the kind bits.
 */
#include "d3d12/RootDescriprorTableRange.h"

uint8_t RootDescriprorTableRange::KindOf(D3D12_DESCRIPTOR_RANGE_TYPE type)
{
    switch (type)
    {
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV:
        return RootBinding::kShaderResource;
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV:
        return RootBinding::kUnorderedAccess;
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV:
        return RootBinding::kConstantBuffer;
    case D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER:
        return RootBinding::kSampler;
    }
    return 0;
}
