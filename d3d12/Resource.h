#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <memory>
#include <string>

class Device;

// One ID3D12Resource with its name, optional clear value and the capabilities of its format.
class Resource
{
public:
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    void SetName(const std::wstring& name);
    const std::wstring& GetName() const { return name; }

    Microsoft::WRL::ComPtr<ID3D12Resource> GetD3D12Resource() const { return d3d12Resource; }
    // A default description when there is no resource.
    D3D12_RESOURCE_DESC GetD3D12ResourceDesc() const;
    bool IsValid() const { return d3d12Resource != nullptr; }
    Device* GetDevice() const { return device; }

    bool CheckFormatSupport(D3D12_FORMAT_SUPPORT1 formatSupport) const;
    bool CheckFormatSupport(D3D12_FORMAT_SUPPORT2 formatSupport) const;

protected:
    // A committed resource in the default heap, registered in the global state map as COMMON.
    Resource(Device* device, const D3D12_RESOURCE_DESC& resourceDesc,
             const D3D12_CLEAR_VALUE* clearValue = nullptr);
    // An existing resource; the global state map is left as it is.
    Resource(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
             const D3D12_CLEAR_VALUE* clearValue = nullptr);

    // Takes another platform resource in place of this one (its name carried over); users of this object
    // then use the new one.
    void ReplaceD3D12Resource(Microsoft::WRL::ComPtr<ID3D12Resource> resource);

    Device* device;
    Microsoft::WRL::ComPtr<ID3D12Resource> d3d12Resource;
    D3D12_FEATURE_DATA_FORMAT_SUPPORT formatSupport = {};
    std::unique_ptr<D3D12_CLEAR_VALUE> clearValue;
    std::wstring name;

private:
    void CheckFeatureSupport();
};
