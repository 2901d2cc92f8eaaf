#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <memory>

class Device;
class Resource;

// A stand-alone shader resource view of a resource (or a null view) with an explicit description.
class ShaderResourceView
{
public:
    virtual ~ShaderResourceView() = default;

    std::shared_ptr<Resource> GetResource() const { return resource; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetDescriptorHandle() const { return descriptor.GetDescriptorHandle(); }

protected:
    ShaderResourceView(Device* device, const std::shared_ptr<Resource>& resource,
                       const D3D12_SHADER_RESOURCE_VIEW_DESC* srv = nullptr);

private:
    Device* device;
    std::shared_ptr<Resource> resource;
    DescriptorAllocation descriptor;
};
