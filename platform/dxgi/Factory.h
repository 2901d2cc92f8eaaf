/*
 * Declares the factory object that adapters and swap chains are made from. It holds the Vulkan
 * instance together with the device handles read from it, and remembers whether it has to shut SDL
 * video down again.
 */
#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/d3d12vk/VulkanInstance.h"
#include "platform/dxgi/Dxgi.h"

#include <memory>
#include <vector>

namespace dxgi
{

// IDXGIFactory6: adapters are the Vulkan 1.3 physical devices of an instance of its own,
// outputs the SDL displays.
class Factory final : public d3d12vk::ComObject<IDXGIFactory6, IDXGIFactory6, IDXGIFactory5, IDXGIObject>
{
public:
    // Writes `out` only on success; without a Vulkan instance it returns DXGI_ERROR_UNSUPPORTED.
    static HRESULT Make(Factory** out);
    ~Factory() override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override;
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override;
    HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID riid, void** adapter) override;
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* commandQueue, HWND window,
                                                     const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                                     IDXGIOutput* restrictToOutput,
                                                     IDXGISwapChain1** swapChain) override;
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND window, UINT flags) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference,
                                                         REFIID riid, void** adapter) override;

private:
    // Private so that Make can refuse before an object without an instance exists.
    Factory(std::unique_ptr<d3d12vk::VulkanInstance> instance, bool ownsVideo);
    // Physical devices in the order a preference asks for.
    std::vector<VkPhysicalDevice> Ordered(DXGI_GPU_PREFERENCE preference) const;
    // Decides from the position in physicalDevices, not from the caller's index, whether the
    // adapter gets outputs.
    HRESULT MakeAdapter(VkPhysicalDevice physical, REFIID riid, void** out);

    // Must outlive every use of physicalDevices, whose handles belong to it.
    std::unique_ptr<d3d12vk::VulkanInstance> instance;
    // Kept in the instance's order; the front entry is the one whose adapter has outputs.
    std::vector<VkPhysicalDevice> physicalDevices;
    // True only if this factory started SDL video itself.
    bool ownsVideo;
};

} // namespace dxgi
