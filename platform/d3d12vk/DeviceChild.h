#pragma once

#include "platform/d3d12vk/ComObject.h"

#include <wsl/wrladapter.h>

namespace d3d12vk
{

class Device;

// Every object a device makes keeps the device alive (as Direct3D 12 does) and answers GetDevice.
template <typename Interface, typename... Chain> class DeviceChild : public Object<Interface, Chain...>
{
public:
    DeviceChild(const char* className, ID3D12Device5* owner)
        : Object<Interface, Chain...>(className), device(owner)
    {
    }

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override
    {
        return device->QueryInterface(riid, out);
    }

    // Deferred so that this header needs only a declaration of Device.
    template <typename D = Device> D& Owner() const { return *static_cast<D*>(device.Get()); }

private:
    Microsoft::WRL::ComPtr<ID3D12Device5> device;
};

} // namespace d3d12vk
