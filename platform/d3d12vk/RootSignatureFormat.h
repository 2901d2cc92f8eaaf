#pragma once

#include "platform/win32/WinTypes.h"

#include <d3d12.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3d12vk
{

// A root signature description that owns its arrays (version 1.1 layout).
struct RootSignatureLayout
{
    struct Parameter
    {
        D3D12_ROOT_PARAMETER_TYPE type = D3D12_ROOT_PARAMETER_TYPE_CBV;
        D3D12_SHADER_VISIBILITY visibility = D3D12_SHADER_VISIBILITY_ALL;
        D3D12_ROOT_CONSTANTS constants{};
        D3D12_ROOT_DESCRIPTOR1 descriptor{};
        std::vector<D3D12_DESCRIPTOR_RANGE1> ranges;
    };
    std::vector<Parameter> parameters;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};

// Our serialized form: a tag, a version and the description field by field, little-endian.
// Version 1.0 descriptions are stored in the 1.1 form with 1.0's default flags.
bool ReadRootSignatureDesc(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, RootSignatureLayout& layout,
                           std::string& error);
std::vector<std::uint8_t> SerializeRootSignature(const RootSignatureLayout& layout);
// False with a reason, and the layout left empty, for anything that is not a complete blob of ours.
bool DeserializeRootSignature(const void* data, std::size_t size, RootSignatureLayout& layout,
                              std::string& error);

} // namespace d3d12vk
