#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/d3d12vk/VulkanAdapter.h"
#include "platform/dxgi/Dxgi.h"

#include <vulkan/vulkan.h>

#include <wsl/wrladapter.h>

namespace dxgi
{

// IDXGIAdapter4 for one Vulkan physical device; D3D12CreateDevice finds the device through
// IVulkanAdapter. The first physical device drives the SDL displays, so it has the outputs.
class Adapter final : public d3d12vk::ComObject<IDXGIAdapter4, IDXGIAdapter4, IDXGIAdapter1, IDXGIObject>,
                      public IVulkanAdapter
{
public:
    static Adapter* Make(IDXGIFactory6* factory, VkPhysicalDevice physical, bool hasOutputs);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override;
    const std::uint8_t* STDMETHODCALLTYPE GetVulkanDeviceUuid() override { return uuid; }

private:
    Adapter(IDXGIFactory6* factory, VkPhysicalDevice physical, bool hasOutputs);

    Microsoft::WRL::ComPtr<IDXGIFactory6> factory;
    DXGI_ADAPTER_DESC1 desc{};
    std::uint8_t uuid[VK_UUID_SIZE]{};
    bool hasOutputs;
};

} // namespace dxgi
