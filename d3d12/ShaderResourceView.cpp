/*
 * Allocates a descriptor and writes a shader resource view into it at construction, sharing
 * ownership of the resource for the view's lifetime.
 */
#include "d3d12/ShaderResourceView.h"

#include "d3d12/Device.h"
#include "d3d12/Resource.h"

ShaderResourceView::ShaderResourceView(Device* device, const std::shared_ptr<Resource>& resource,
                                       const D3D12_SHADER_RESOURCE_VIEW_DESC* srv)
    : device(device), resource(resource),
      descriptor(device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV))
{
    // Without a resource this makes a null view, for which Direct3D 12 needs a non-null srv.
    ID3D12Resource* d3d12Resource = resource ? resource->GetD3D12Resource().Get() : nullptr;
    device->GetD3D12Device()->CreateShaderResourceView(d3d12Resource, srv, descriptor.GetDescriptorHandle());
}
