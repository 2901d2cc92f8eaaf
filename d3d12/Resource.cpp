/*
 * Holds a platform resource, either created here or handed in, and caches what the device says its
 * format can do. Both constructors and the replacement path end in the same capability query, so
 * later format checks only test cached bits and never go to the device. The device is kept as a
 * plain pointer and must outlive any such query.
 */
#include "d3d12/Resource.h"

#include "d3d12/Device.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/ThrowIfFailed.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

Resource::Resource(Device* device, const D3D12_RESOURCE_DESC& resourceDesc,
                   const D3D12_CLEAR_VALUE* clearValue)
    : device(device)
{
    if (clearValue)
    {
        this->clearValue = std::make_unique<D3D12_CLEAR_VALUE>(*clearValue);
    }
    const CD3DX12_HEAP_PROPERTIES heapProperties(D3D12_HEAP_TYPE_DEFAULT);
    ThrowIfFailed(device->GetD3D12Device()->CreateCommittedResource(
        &heapProperties, D3D12_HEAP_FLAG_NONE, &resourceDesc, D3D12_RESOURCE_STATE_COMMON,
        this->clearValue.get(), IID_PPV_ARGS(&d3d12Resource)));
    // Registered only once the resource exists, with the same state it was created in; a differing
    // entry would give the first resolved barrier a wrong before-state. This call takes the global
    // mutex, so the constructing thread must not hold it.
    ResourceStateTracker::AddGlobalResourceState(d3d12Resource.Get(), D3D12_RESOURCE_STATE_COMMON);
    CheckFeatureSupport();
}

Resource::Resource(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                   const D3D12_CLEAR_VALUE* clearValue)
    : device(device), d3d12Resource(std::move(resource))
{
    if (clearValue)
    {
        this->clearValue = std::make_unique<D3D12_CLEAR_VALUE>(*clearValue);
    }
    CheckFeatureSupport();
}

// The capabilities are queried again because the new resource may have another format. The global
// state map is not touched here.
void Resource::ReplaceD3D12Resource(Microsoft::WRL::ComPtr<ID3D12Resource> resource)
{
    d3d12Resource = std::move(resource);
    CheckFeatureSupport();
    SetName(name);
}

void Resource::SetName(const std::wstring& name)
{
    this->name = name;
    if (d3d12Resource && !name.empty())
    {
        d3d12Resource->SetName(name.c_str());
    }
}

D3D12_RESOURCE_DESC Resource::GetD3D12ResourceDesc() const
{
    D3D12_RESOURCE_DESC resourceDesc = {};
    if (d3d12Resource)
    {
        resourceDesc = d3d12Resource->GetDesc();
    }
    return resourceDesc;
}

// True only if every requested bit is present: asking for bits 0x3 when the format has just 0x1
// gives false.
bool Resource::CheckFormatSupport(D3D12_FORMAT_SUPPORT1 support) const
{
    return (formatSupport.Support1 & support) == support;
}

bool Resource::CheckFormatSupport(D3D12_FORMAT_SUPPORT2 support) const
{
    return (formatSupport.Support2 & support) == support;
}

void Resource::CheckFeatureSupport()
{
    if (!d3d12Resource)
    {
        return;
    }
    // The format is the input field of the query below, so it has to be filled in first.
    formatSupport.Format = d3d12Resource->GetDesc().Format;
    // Buffers have no format; all a buffer supports is being one, which needs no query.
    if (formatSupport.Format == DXGI_FORMAT_UNKNOWN)
    {
        formatSupport.Support1 = D3D12_FORMAT_SUPPORT1_BUFFER;
        formatSupport.Support2 = D3D12_FORMAT_SUPPORT2_NONE;
        return;
    }
    ThrowIfFailed(device->GetD3D12Device()->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &formatSupport,
                                                                sizeof(formatSupport)));
}
