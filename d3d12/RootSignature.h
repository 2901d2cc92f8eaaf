#pragma once

#include "d3d12/RootSignatureLayout.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <string>

class Device;

// A platform root signature together with the layout the command list stages descriptors by.
class RootSignature
{
public:
    explicit RootSignature(Device* device);
    virtual ~RootSignature() = default;
    RootSignature(const RootSignature&) = delete;
    RootSignature& operator=(const RootSignature&) = delete;

    // Reads the description's 1.1 layout and creates the platform object from it.
    void SetRootSignatureDesc(const D3D12_ROOT_SIGNATURE_DESC1& rootSignatureDesc);
    // Created on first request when SetRootSignatureDesc has not created it.
    Microsoft::WRL::ComPtr<ID3D12RootSignature> GetD3D12RootSignature();
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC GetRootSignatureDesc() const { return layout.GetRootSignatureDesc(); }
    const RootSignatureLayout& GetLayout() const { return layout; }
    uint32_t GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE heapType) const
    {
        return layout.GetDescriptorTableBitMask(heapType);
    }
    uint32_t GetNumDescriptors(uint32_t rootIndex) const { return layout.GetNumDescriptors(rootIndex); }
    bool IsCreated() const { return isCreated; }

    void SetName(const std::string& name) { this->name = name; }
    const std::string& GetName() const { return name; }

private:
    void Create();

    Device* device;
    RootSignatureLayout layout;
    Microsoft::WRL::ComPtr<ID3D12RootSignature> d3d12RootSignature;
    bool isCreated = false;
    std::string name;
};
