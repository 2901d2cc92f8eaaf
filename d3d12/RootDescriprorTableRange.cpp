#include "d3d12/RootDescriprorTableRange.h"

uint8_t RootDescriprorTableRange::KindOf(D3D12_DESCRIPTOR_RANGE_TYPE type)
{
    switch (type)
    {
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV:
        return RootBinding::ShaderResource;
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV:
        return RootBinding::UnorderedAccess;
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV:
        return RootBinding::ConstantBuffer;
    case D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER:
        return RootBinding::Sampler;
    }
    return 0;
}
