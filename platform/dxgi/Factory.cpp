/*
 * Lists the Vulkan physical devices as DXGI adapters and creates the swap chains that present to
 * SDL windows. CreateDXGIFactory2 goes through Factory::Make, which needs a Vulkan instance before
 * anything else is built. Both adapter enumeration calls meet in EnumAdapterByGpuPreference, which
 * picks an index from the list that Ordered returns, while EnumWarpAdapter searches the unsorted
 * list; all of them end in MakeAdapter. The device list is read once in the constructor and not
 * changed afterwards, so indices stay stable for the life of a factory.
 */
#include "platform/dxgi/Factory.h"

#include "platform/d3d12vk/CommandQueue.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/dxgi/Adapter.h"
#include "platform/dxgi/SwapChain.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <algorithm>

using d3d12vk::Fail;

namespace dxgi
{
namespace
{

// Gives a sort key where the lowest value comes first. For minimum power an integrated GPU gets 0
// and a discrete one 1; for other preferences the two swap. Virtual GPUs (2), unknown types (3)
// and CPU drivers (4) follow in that order whatever the preference.
int Rank(VkPhysicalDeviceType type, DXGI_GPU_PREFERENCE preference)
{
    switch (type)
    {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return preference == DXGI_GPU_PREFERENCE_MINIMUM_POWER ? 1 : 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return preference == DXGI_GPU_PREFERENCE_MINIMUM_POWER ? 0 : 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 4;
    default:
        return 3;
    }
}

} // namespace

HRESULT Factory::Make(Factory** out)
{
    std::unique_ptr<d3d12vk::VulkanInstance> instance = d3d12vk::VulkanInstance::Make();
    if (!instance)
    {
        return Fail(DXGI_ERROR_UNSUPPORTED, "CreateDXGIFactory2: no Vulkan driver is installed");
    }
    // Outputs are the SDL displays; without a display there are none.
    const bool ownsVideo = !SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    *out = new Factory(std::move(instance), ownsVideo);
    return S_OK;
}

Factory::Factory(std::unique_ptr<d3d12vk::VulkanInstance> instance, bool ownsVideo)
    : ComObject("IDXGIFactory"), instance(std::move(instance)), ownsVideo(ownsVideo)
{
    // The parameter of the same name hides the member and has already been moved from, so `this->`
    // is required here.
    physicalDevices = this->instance->PhysicalDevices();
}

Factory::~Factory()
{
    // SDL counts initialisations per subsystem, so only a factory whose own SDL_InitSubSystem call
    // succeeded may give one back. Otherwise it would take video away from the code that started
    // it.
    if (ownsVideo)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

HRESULT Factory::GetParent(REFIID, void** parent)
{
    if (parent)
    {
        *parent = nullptr;
    }
    // A factory is the root of the DXGI object tree, so there is no parent to return for any
    // interface.
    return E_NOINTERFACE;
}

std::vector<VkPhysicalDevice> Factory::Ordered(DXGI_GPU_PREFERENCE preference) const
{
    std::vector<VkPhysicalDevice> ordered = physicalDevices;
    if (preference == DXGI_GPU_PREFERENCE_UNSPECIFIED)
    {
        // No preference means the order in which the instance reported the devices.
        return ordered;
    }
    // The stable sort keeps devices of equal rank in the instance's order. With {integrated,
    // discrete A, discrete B}, high performance gives {A, B, integrated} and minimum power gives
    // {integrated, A, B}.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [preference](VkPhysicalDevice a, VkPhysicalDevice b)
                     {
                         VkPhysicalDeviceProperties pa;
                         VkPhysicalDeviceProperties pb;
                         vkGetPhysicalDeviceProperties(a, &pa);
                         vkGetPhysicalDeviceProperties(b, &pb);
                         return Rank(pa.deviceType, preference) < Rank(pb.deviceType, preference);
                     });
    return ordered;
}

HRESULT Factory::MakeAdapter(VkPhysicalDevice physical, REFIID riid, void** out)
{
    // Outputs belong to the first device of the unsorted list, whatever order the caller
    // enumerates in. If a preference moves the second device to index 0, that adapter still has no
    // outputs, so the displays are not reported twice.
    const bool hasOutputs = !physicalDevices.empty() && physical == physicalDevices.front();
    return d3d12vk::HandOut(Adapter::Make(this, physical, hasOutputs), riid, out);
}

HRESULT Factory::EnumAdapters1(UINT index, IDXGIAdapter1** adapter)
{
    return EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_UNSPECIFIED, __uuidof(IDXGIAdapter1),
                                      reinterpret_cast<void**>(adapter));
}

HRESULT Factory::EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference, REFIID riid,
                                            void** adapter)
{
    if (!adapter)
    {
        return E_INVALIDARG;
    }
    *adapter = nullptr;
    const std::vector<VkPhysicalDevice> ordered = Ordered(preference);
    // Callers count the index up until this result ends their loop: with two devices, 0 and 1
    // succeed and 2 is not found.
    if (index >= ordered.size())
    {
        return DXGI_ERROR_NOT_FOUND;
    }
    return MakeAdapter(ordered[index], riid, adapter);
}

HRESULT Factory::EnumWarpAdapter(REFIID riid, void** adapter)
{
    if (!adapter)
    {
        return E_INVALIDARG;
    }
    *adapter = nullptr;
    // WARP's role: the CPU implementation of the API, here a CPU Vulkan driver such as lavapipe.
    for (VkPhysicalDevice physical : physicalDevices)
    {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU)
        {
            return MakeAdapter(physical, riid, adapter);
        }
    }
    return DXGI_ERROR_NOT_FOUND;
}

HRESULT Factory::CreateSwapChainForHwnd(IUnknown* commandQueue, HWND window,
                                        const DXGI_SWAP_CHAIN_DESC1* desc,
                                        const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                        IDXGISwapChain1** swapChain)
{
    if (!swapChain)
    {
        return E_INVALIDARG;
    }
    *swapChain = nullptr;
    Microsoft::WRL::ComPtr<ID3D12CommandQueue> queue;
    // The query also establishes the type for the static_cast further down, which relies on
    // command queues being d3d12vk::CommandQueue objects.
    if (!commandQueue || !desc ||
        FAILED(commandQueue->QueryInterface(__uuidof(ID3D12CommandQueue),
                                            reinterpret_cast<void**>(queue.GetAddressOf()))))
    {
        return Fail(DXGI_ERROR_INVALID_CALL,
                    "CreateSwapChainForHwnd: needs a Direct3D 12 command queue and a "
                    "description");
    }
    SDL_Window* sdlWindow = GetSdlWindow(window);
    if (!sdlWindow)
    {
        return Fail(DXGI_ERROR_INVALID_CALL,
                    "CreateSwapChainForHwnd: window %d is not a window of this process", window);
    }
    // The result goes to a local first, so the caller's pointer stays null if making the swap
    // chain fails.
    SwapChain* made = nullptr;
    const HRESULT result =
        SwapChain::Make(this, *static_cast<d3d12vk::CommandQueue*>(queue.Get()), sdlWindow, *desc, &made);
    if (FAILED(result))
    {
        return result;
    }
    *swapChain = made;
    return S_OK;
}

// Window 0 is accepted without a lookup, and the flags are ignored because no association state is
// kept.
HRESULT Factory::MakeWindowAssociation(HWND window, UINT)
{
    // SDL windows have no Alt+Enter handling of their own, so every association is already in force.
    if (window != 0 && !GetSdlWindow(window))
    {
        return Fail(DXGI_ERROR_INVALID_CALL,
                    "MakeWindowAssociation: window %d is not a window of this process", window);
    }
    return S_OK;
}

HRESULT Factory::CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size)
{
    // The answer is written as one BOOL, so the size has to match exactly; a larger buffer is
    // refused as well.
    if (feature != DXGI_FEATURE_PRESENT_ALLOW_TEARING || !data || size != sizeof(BOOL))
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "IDXGIFactory5::CheckFeatureSupport: feature %d is not answered",
                    feature);
    }
    // Presentation never tears: without sync it is mailbox, which replaces whole frames.
    *static_cast<BOOL*>(data) = FALSE;
    return S_OK;
}

} // namespace dxgi

HRESULT WINAPI CreateDXGIFactory2(UINT, REFIID riid, void** factory)
{
    if (!factory)
    {
        return E_INVALIDARG;
    }
    *factory = nullptr;
    // The creation flags are ignored. HandOut then looks after the interface the caller asked for
    // by riid.
    dxgi::Factory* made = nullptr;
    const HRESULT result = dxgi::Factory::Make(&made);
    return FAILED(result) ? result : d3d12vk::HandOut(made, riid, factory);
}
