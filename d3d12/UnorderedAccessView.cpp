/*
 * Builds the view entirely in the constructor: a descriptor is allocated from the device, then
 * Direct3D 12 writes the view into it.
 */
#include "d3d12/UnorderedAccessView.h"

#include "d3d12/Device.h"
#include "d3d12/Resource.h"

UnorderedAccessView::UnorderedAccessView(Device* device, const std::shared_ptr<Resource>& resource,
                                         const std::shared_ptr<Resource>& counterResource,
                                         const D3D12_UNORDERED_ACCESS_VIEW_DESC* uav)
    : device(device), resource(resource), counterResource(counterResource),
      descriptor(device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV))
{
    // Null resources are passed on as null. Direct3D 12 needs a resource or a description, so uav
    // must be set when resource is null.
    ID3D12Resource* d3d12Resource = resource ? resource->GetD3D12Resource().Get() : nullptr;
    ID3D12Resource* d3d12CounterResource =
        counterResource ? counterResource->GetD3D12Resource().Get() : nullptr;
    device->GetD3D12Device()->CreateUnorderedAccessView(d3d12Resource, d3d12CounterResource, uav,
                                                        descriptor.GetDescriptorHandle());
}
