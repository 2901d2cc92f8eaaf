#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/dxgi/Dxgi.h"

#include <vulkan/vulkan.h>

#include <wsl/wrladapter.h>

#include <cstdint>
#include <deque>
#include <vector>

struct SDL_Window;

namespace d3d12vk
{
class CommandQueue;
class Device;
} // namespace d3d12vk

namespace dxgi
{

// IDXGISwapChain4 in the flip model: the back buffers are ordinary Direct3D 12 textures; Present
// copies the current one into an image of the window's Vulkan swapchain in the queue's order,
// stretched to the window's size. A sync interval of 1 or more presents in FIFO mode (vertical
// sync); 0 does not wait for it (mailbox, where the surface has it; it never tears). The Vulkan
// swapchain follows the window: it is made again when the window's size changes or a present
// reports it suboptimal or out of date. Without a Vulkan surface for the window (SDL's
// offscreen driver) it presents nothing and only advances. The frame-latency object is an
// event set while fewer than the maximum frame latency presents are queued.
class SwapChain final : public d3d12vk::ComObject<IDXGISwapChain4, IDXGISwapChain4, IDXGISwapChain1,
                                                  IDXGISwapChain, IDXGIObject>
{
public:
    static HRESULT Make(IDXGIFactory6* factory, d3d12vk::CommandQueue& queue, SDL_Window* window,
                        const DXGI_SWAP_CHAIN_DESC1& desc, SwapChain** out);
    ~SwapChain() override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override;
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) override;
    // Direct3D's rule: every reference to a back buffer obtained through GetBuffer must be
    // released first. Zero keeps the count, UNKNOWN the format; a zero size takes the window's.
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat,
                                            UINT swapChainFlags) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override;
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return currentIndex; }
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) override;
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override { return latencyEvent; }

    // The Vulkan present mode for a sync interval, among the modes the surface supports (FIFO always is).
    static VkPresentModeKHR ChoosePresentMode(UINT syncInterval,
                                              const std::vector<VkPresentModeKHR>& supported);

private:
    SwapChain(IDXGIFactory6* factory, d3d12vk::CommandQueue& queue, SDL_Window* window,
              const DXGI_SWAP_CHAIN_DESC1& desc);
    HRESULT MakeBackBuffers(const char* caller);
    void TakeWindowSize(DXGI_SWAP_CHAIN_DESC1& size) const;
    void MakeSurface();
    bool SurfaceChanged();
    bool MakeSwapchain();
    void DestroySwapchain();
    HRESULT PresentToWindow();
    void Submitted(std::uint64_t doneValue);

    Microsoft::WRL::ComPtr<IDXGIFactory6> factory;
    Microsoft::WRL::ComPtr<ID3D12CommandQueue> queueInterface;
    d3d12vk::CommandQueue& queue;
    d3d12vk::Device& device;
    SDL_Window* window;
    DXGI_SWAP_CHAIN_DESC1 desc;
    std::vector<Microsoft::WRL::ComPtr<ID3D12Resource>> backBuffers;
    UINT currentIndex = 0;
    UINT maxLatency = 3;
    HANDLE latencyEvent = nullptr;
    std::deque<std::uint64_t> queued; // progress values of the latest presents

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkExtent2D extent{};
    std::vector<VkImage> images;
    std::vector<VkSemaphore> rendered; // one per swapchain image
    struct Frame
    {
        // A pool of its own, reset whole before the frame's commands are recorded again.
        VkCommandPool pool = VK_NULL_HANDLE;
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        std::uint64_t doneValue = 0; // the queue's progress value when its present is through
    };
    std::vector<Frame> frames;
    std::uint64_t presentCount = 0;
    VkResult lastPresent = VK_SUCCESS;
    bool outdated = false; // the Vulkan swapchain no longer matches the window or the buffers
    UINT syncInterval = 1; // of the latest present; the swapchain's present mode follows it
};

} // namespace dxgi
