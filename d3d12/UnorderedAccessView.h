/*
 * Ties a descriptor to shared ownership of the resources it refers to, because a Direct3D 12
 * descriptor does not keep its resource alive by itself.
 */
#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <memory>

class Device;
class Resource;

// A stand-alone unordered access view of a resource, with an optional counter resource.
class UnorderedAccessView
{
public:
    virtual ~UnorderedAccessView() = default;

    std::shared_ptr<Resource> GetResource() const { return resource; }
    std::shared_ptr<Resource> GetCounterResource() const { return counterResource; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetDescriptorHandle() const { return descriptor.GetDescriptorHandle(); }

protected:
    // With a null uav, Direct3D 12 derives the view from the resource's own format and dimension.
    UnorderedAccessView(Device* device, const std::shared_ptr<Resource>& resource,
                        const std::shared_ptr<Resource>& counterResource = nullptr,
                        const D3D12_UNORDERED_ACCESS_VIEW_DESC* uav = nullptr);

private:
    Device* device;
    std::shared_ptr<Resource> resource;
    std::shared_ptr<Resource> counterResource;
    // Declared last, so it is destroyed first, before the references to the resources are dropped.
    DescriptorAllocation descriptor;
};
