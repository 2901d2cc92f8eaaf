#pragma once

#include "d3d12/RootBinding.h"
#include "d3d12/RootParameter.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// What a root signature description says about its parameters, read once: which parameters are
// descriptor tables of which heap type, how many descriptors each table holds, and how many
// bytes of root arguments the signature takes. The command list's dynamic descriptor heaps stage
// descriptors by these facts.
class RootSignatureLayout
{
public:
    // Masks and per-table counts have one entry per parameter index.
    static constexpr uint32_t kMaxRootParameters = 32;

    RootSignatureLayout() = default;
    RootSignatureLayout(const RootSignatureLayout&) = delete;
    RootSignatureLayout& operator=(const RootSignatureLayout&) = delete;

    // Reads the 1.1 layout of the description (the version field is not examined). Throws
    // std::length_error above kMaxRootParameters parameters and std::invalid_argument for
    // unbounded descriptor ranges, which the per-table counts cannot hold.
    void SetRootSignatureDesc(const D3D12_ROOT_SIGNATURE_DESC1& desc);

    // Version 1.1, pointing into this layout's own copies of parameters, ranges and samplers.
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC GetRootSignatureDesc() const;

    uint32_t GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE heapType) const;
    uint32_t GetNumDescriptors(uint32_t rootIndex) const;
    uint32_t GetNumParameters() const { return static_cast<uint32_t>(rootParameters.size()); }
    uint32_t GetSizeInBytes() const { return sizeInBytes; }
    // The parameter a register belongs to, or -1 when no parameter covers it.
    int32_t FindParameter(const RootBinding& binding) const;

private:
    void Clear();

    std::unordered_map<RootBinding, uint32_t> bindingToParameter;
    std::vector<std::unique_ptr<RootDescriptorTableParameter>> descriptorTableParameters;
    std::vector<RootDescriptorParameter> descriptorParameters;
    std::vector<RootConstantsParameter> constantsParameters;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    std::vector<D3D12_ROOT_PARAMETER1> rootParameters;
    uint32_t numDescriptorsPerTable[kMaxRootParameters] = {};
    uint32_t samplerTableBitMask = 0;
    uint32_t descriptorTableBitMask = 0;
    uint32_t sizeInBytes = 0;
    D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};
