/*
 * Implements a flip-model swap chain on top of a Vulkan one. The application renders into back
 * buffers that are ordinary textures, and each present blits the current one into an acquired
 * Vulkan image and passes the work to the command queue. The Vulkan swapchain is disposable:
 * `outdated` marks it for rebuilding, which happens at the next present. Without a usable surface
 * presents still run through the queue, so back buffer rotation and frame latency keep working.
 * Progress is tracked by the queue's timeline semaphore, whose values pace frames and guard
 * resizing.
 */
#include "platform/dxgi/SwapChain.h"

#include "platform/d3d12vk/CommandQueue.h"
#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/Resource.h"
#include "platform/win32/Synch.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>

using d3d12vk::Fail;
using d3d12vk::Report;

namespace dxgi
{
namespace
{

// Returns a plain reference although the local ComPtr gives its count back on return. The cast
// relies on the queue's device being a d3d12vk::Device.
d3d12vk::Device& DeviceOf(d3d12vk::CommandQueue& queue)
{
    Microsoft::WRL::ComPtr<ID3D12Device5> device;
    queue.GetDevice(__uuidof(ID3D12Device5), reinterpret_cast<void**>(device.GetAddressOf()));
    // The queue keeps the device alive for as long as the swap chain keeps the queue.
    return *static_cast<d3d12vk::Device*>(device.Get());
}

} // namespace

HRESULT SwapChain::Make(IDXGIFactory6* factory, d3d12vk::CommandQueue& queue, SDL_Window* window,
                        const DXGI_SWAP_CHAIN_DESC1& desc, SwapChain** out)
{
    if (desc.BufferCount < 2 || desc.BufferCount > 16)
    {
        return Fail(DXGI_ERROR_INVALID_CALL,
                    "CreateSwapChainForHwnd: %u buffers; flip-model chains have 2 to 16", desc.BufferCount);
    }
    if (desc.SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD &&
        desc.SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "CreateSwapChainForHwnd: only the flip model is supported");
    }
    // A count of 0 passes as well; MakeBackBuffers writes a sample count of 1 itself.
    if (desc.SampleDesc.Count > 1)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "CreateSwapChainForHwnd: flip-model buffers are single-sampled");
    }
    Microsoft::WRL::ComPtr<SwapChain> chain;
    // Attach takes over the reference from `new` without adding one. The early return below
    // therefore destroys the chain, and Detach hands that same reference to the caller.
    chain.Attach(new SwapChain(factory, queue, window, desc));
    const HRESULT result = chain->MakeBackBuffers("CreateSwapChainForHwnd");
    if (FAILED(result))
    {
        return result;
    }
    // Has no result to check: a chain without a surface is still valid and presents without
    // showing anything.
    chain->MakeSurface();
    *out = chain.Detach();
    return S_OK;
}

SwapChain::SwapChain(IDXGIFactory6* factory, d3d12vk::CommandQueue& queue, SDL_Window* window,
                     const DXGI_SWAP_CHAIN_DESC1& desc)
    : ComObject("IDXGISwapChain"), factory(factory), queueInterface(&queue), queue(queue),
      device(DeviceOf(queue)), window(window), desc(desc)
{
    // Zero sizes are resolved before anything reads the description, so the rest of the class can
    // use desc.Width and desc.Height as real sizes.
    TakeWindowSize(this->desc);
    // The first frame may start at once.
    latencyEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
}

// Teardown order matters: the queue goes idle before the semaphores and command pools it uses are
// destroyed, the swapchain goes before its surface, and the waiter drops its entries before the
// event they refer to is closed.
SwapChain::~SwapChain()
{
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    {
        // Vulkan requires calls on one VkQueue to be serialised, hence the shared mutex around the
        // wait.
        const std::lock_guard lock(vulkan.QueueMutex());
        vkQueueWaitIdle(vulkan.Queue());
    }
    DestroySwapchain();
    if (surface != VK_NULL_HANDLE)
    {
        vkDestroySurfaceKHR(vulkan.Instance(), surface, nullptr);
    }
    device.Waiter().Forget(queue.Progress());
    CloseHandle(latencyEvent);
}

// Fills each zero dimension separately: 0x720 in a 1280x800 window becomes 1280x720. The lower
// bound of 1 keeps a window without a size from asking for an empty texture.
void SwapChain::TakeWindowSize(DXGI_SWAP_CHAIN_DESC1& size) const
{
    if (size.Width != 0 && size.Height != 0)
    {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    size.Width = size.Width ? size.Width : static_cast<UINT>(std::max(width, 1));
    size.Height = size.Height ? size.Height : static_cast<UINT>(std::max(height, 1));
}

// Appends to `backBuffers`, which must be empty on entry. A failure can leave some buffers behind;
// Make then drops the whole chain and ResizeBuffers puts the old list back.
HRESULT SwapChain::MakeBackBuffers(const char* caller)
{
    // Checked here and not in Make so that a format passed to ResizeBuffers meets the same rule;
    // `caller` only names the entry point in the message.
    const d3d12vk::FormatInfo* format = d3d12vk::FindFormat(desc.Format);
    if (!format || format->typeless || format->depth || format->blockSize != 1)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "%s: format %d cannot be a back buffer", caller, desc.Format);
    }
    const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                     D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC bufferDesc{};
    bufferDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    bufferDesc.Width = desc.Width;
    bufferDesc.Height = desc.Height;
    bufferDesc.DepthOrArraySize = 1;
    bufferDesc.MipLevels = 1;
    bufferDesc.Format = desc.Format;
    bufferDesc.SampleDesc = {1, 0};
    bufferDesc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    for (UINT i = 0; i < desc.BufferCount; ++i)
    {
        Microsoft::WRL::ComPtr<ID3D12Resource> buffer;
        const HRESULT result = device.CreateCommittedResource(
            &heap, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_PRESENT, nullptr,
            __uuidof(ID3D12Resource), reinterpret_cast<void**>(buffer.GetAddressOf()));
        if (FAILED(result))
        {
            return result;
        }
        backBuffers.push_back(buffer);
    }
    return S_OK;
}

void SwapChain::MakeSurface()
{
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    // The order of the tests matters: the surface is only attempted when the device has swapchain
    // support and the window was created for Vulkan.
    if (!vulkan.HasSwapchain() || !(SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) ||
        !SDL_Vulkan_CreateSurface(window, vulkan.Instance(), &surface))
    {
        // A null surface is what Present and the destructor test to know that there is no window
        // to present to.
        surface = VK_NULL_HANDLE;
        Report("the window has no Vulkan surface (video driver %s); presents only advance the back buffer",
               SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
        return;
    }
    VkBool32 supported = VK_FALSE;
    // Vulkan reports present support per queue family and surface, so a valid surface alone is not
    // enough.
    vkGetPhysicalDeviceSurfaceSupportKHR(vulkan.Physical(), vulkan.QueueFamily(), surface, &supported);
    if (!supported || !MakeSwapchain())
    {
        Report("the window's surface cannot be presented to; presents only advance the back buffer");
        // The surface may only be destroyed after its swapchain. If MakeSwapchain already cleaned
        // up, this call finds nothing to do.
        DestroySwapchain();
        vkDestroySurfaceKHR(vulkan.Instance(), surface, nullptr);
        surface = VK_NULL_HANDLE;
    }
}

// Compares the surface with the extent of the last build, so a window that grew from 1280x720 to
// 1920x1080 gives true. A failed query counts as unchanged, which leaves it to the acquire to
// report the problem.
bool SwapChain::SurfaceChanged()
{
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    VkSurfaceCapabilitiesKHR capabilities;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vulkan.Physical(), surface, &capabilities) != VK_SUCCESS)
    {
        return false;
    }
    // Surfaces without a size of their own take the back buffers' size.
    const VkExtent2D current = capabilities.currentExtent.width == UINT32_MAX
                                   ? VkExtent2D{desc.Width, desc.Height}
                                   : capabilities.currentExtent;
    return current.width != extent.width || current.height != extent.height;
}

// Builds the swapchain and the objects that go with it from `desc` and `syncInterval`. The queue
// must be idle, because the previous set is destroyed on the way. Failures before
// vkCreateSwapchainKHR leave the previous set in place; later ones leave none.
bool SwapChain::MakeSwapchain()
{
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    const VkDevice vk = vulkan.Handle();
    VkSurfaceCapabilitiesKHR capabilities;
    // Images are filled by a blit, so the surface has to allow transfer writes.
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vulkan.Physical(), surface, &capabilities) != VK_SUCCESS ||
        !(capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
    {
        return false;
    }
    std::uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(vulkan.Physical(), surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vulkan.Physical(), surface, &formatCount, formats.data());
    if (formats.empty())
    {
        return false;
    }
    // Plain 8-bit UNORM so that the copy keeps the back buffer's values as they are.
    VkSurfaceFormatKHR chosen = formats.front();
    // Takes the first match in the surface's own order; without one the surface's first format
    // stands and the blit converts.
    for (const VkSurfaceFormatKHR& format : formats)
    {
        if (format.format == VK_FORMAT_B8G8R8A8_UNORM || format.format == VK_FORMAT_R8G8B8A8_UNORM)
        {
            chosen = format;
            break;
        }
    }
    extent = capabilities.currentExtent;
    if (extent.width == UINT32_MAX)
    {
        extent = {desc.Width, desc.Height};
    }
    // Vulkan does not allow a swapchain with an empty extent, which is what some platforms report
    // for a minimised window.
    if (extent.width == 0 || extent.height == 0)
    {
        return false;
    }
    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface;
    // The back buffer count is only a wish here. Two buffers on a surface with a minimum of 3 ask
    // for 3, and eight with a maximum of 4 ask for 4; a maximum of 0 means no limit.
    info.minImageCount = std::max(capabilities.minImageCount, desc.BufferCount);
    if (capabilities.maxImageCount > 0)
    {
        info.minImageCount = std::min(info.minImageCount, capabilities.maxImageCount);
    }
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if (!(capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR))
    {
        info.compositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    }
    std::uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(vulkan.Physical(), surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(vulkan.Physical(), surface, &modeCount, modes.data());
    // The second query can return fewer modes than the first, and the unused zero entries would
    // read as a real present mode.
    modes.resize(modeCount);
    info.presentMode = ChoosePresentMode(syncInterval, modes);
    info.clipped = VK_TRUE;
    // Passing the old swapchain retires it even if creation fails, so it is destroyed below before
    // the result is looked at.
    info.oldSwapchain = swapchain;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult result = vkCreateSwapchainKHR(vk, &info, nullptr, &made);
    DestroySwapchain();
    if (result != VK_SUCCESS)
    {
        return false;
    }
    swapchain = made;
    std::uint32_t imageCount = 0;
    vkGetSwapchainImagesKHR(vk, swapchain, &imageCount, nullptr);
    // The driver may create more images than requested, so the real count is queried and also
    // sizes `rendered`.
    images.resize(imageCount);
    vkGetSwapchainImagesKHR(vk, swapchain, &imageCount, images.data());

    VkSemaphoreCreateInfo semaphoreInfo{};
    semaphoreInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    // Every object is checked: a swapchain missing one of them would fail later, at present time.
    bool complete = true;
    // One semaphore per image, not per frame: the present holds it until that image comes round
    // again. `acquired` is per frame, because the image index is not known before the acquire.
    rendered.resize(imageCount);
    for (VkSemaphore& semaphore : rendered)
    {
        // After the first failure the remaining creations are skipped. Those semaphores stay null,
        // and Vulkan ignores null handles on destruction.
        complete = complete && vkCreateSemaphore(vk, &semaphoreInfo, nullptr, &semaphore) == VK_SUCCESS;
    }
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = vulkan.QueueFamily();
    // As many frames can be recorded ahead as there are back buffers.
    frames.resize(desc.BufferCount);
    for (Frame& frame : frames)
    {
        complete = complete && vkCreateCommandPool(vk, &poolInfo, nullptr, &frame.pool) == VK_SUCCESS;
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = frame.pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        complete = complete && vkAllocateCommandBuffers(vk, &allocate, &frame.commands) == VK_SUCCESS;
        complete = complete && vkCreateSemaphore(vk, &semaphoreInfo, nullptr, &frame.acquired) == VK_SUCCESS;
    }
    if (!complete)
    {
        DestroySwapchain();
        return false;
    }
    return true;
}

// Leaves null handles and empty lists, so it can be called again or on a chain that never had a
// swapchain. The GPU must be done with the objects.
void SwapChain::DestroySwapchain()
{
    const VkDevice vk = device.Vulkan().Handle();
    for (Frame& frame : frames)
    {
        vkDestroySemaphore(vk, frame.acquired, nullptr);
        // Frees the frame's command buffer with it.
        if (frame.pool != VK_NULL_HANDLE)
        {
            vkDestroyCommandPool(vk, frame.pool, nullptr);
        }
    }
    frames.clear();
    for (VkSemaphore semaphore : rendered)
    {
        vkDestroySemaphore(vk, semaphore, nullptr);
    }
    rendered.clear();
    if (swapchain != VK_NULL_HANDLE)
    {
        vkDestroySwapchainKHR(vk, swapchain, nullptr);
        swapchain = VK_NULL_HANDLE;
    }
    // The images belong to the swapchain and went with it; only the handles are dropped here.
    images.clear();
}

HRESULT SwapChain::GetParent(REFIID riid, void** parent)
{
    return factory->QueryInterface(riid, parent);
}

// Returns S_OK once the frame was submitted and S_FALSE if no image could be had. In the second
// case nothing reached the queue, and Present submits an empty batch in its place.
HRESULT SwapChain::PresentToWindow()
{
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    const VkDevice vk = vulkan.Handle();
    // `lastPresent` is written through batch.presentResult, so trouble with an earlier present is
    // acted on here. SurfaceChanged comes last because it needs an existing swapchain and asks the
    // driver.
    if (swapchain == VK_NULL_HANDLE || outdated || lastPresent == VK_ERROR_OUT_OF_DATE_KHR ||
        lastPresent == VK_SUBOPTIMAL_KHR || SurfaceChanged())
    {
        {
            // The old semaphores and command pools may still be in use by queued work. The inner
            // scope releases the mutex before the rebuild.
            const std::lock_guard lock(vulkan.QueueMutex());
            vkQueueWaitIdle(vulkan.Queue());
        }
        // A minimised window has no size to make a swapchain of: nothing is shown until it has.
        outdated = true;
        // On failure `outdated` stays true, so the next present tries again.
        if (!MakeSwapchain())
        {
            return S_FALSE;
        }
        outdated = false;
        // A result left from the old swapchain would otherwise trigger another rebuild at the next
        // present.
        lastPresent = VK_SUCCESS;
    }
    // Present has already counted this present, so with 3 frames the fourth one uses frame 1.
    Frame& frame = frames[presentCount % frames.size()];
    // The frame's command buffer and semaphore are free once its last present went through.
    const VkSemaphore progress = queue.Progress();
    VkSemaphoreWaitInfo wait{};
    wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    wait.semaphoreCount = 1;
    wait.pSemaphores = &progress;
    wait.pValues = &frame.doneValue;
    // Blocks until the queue's timeline reaches the value that the frame's last submission was
    // given. Resetting the pool before that would pull commands away from the GPU.
    vkWaitSemaphores(vk, &wait, UINT64_MAX);

    std::uint32_t imageIndex = 0;
    const VkResult acquired =
        vkAcquireNextImageKHR(vk, swapchain, UINT64_MAX, frame.acquired, VK_NULL_HANDLE, &imageIndex);
    // No image was acquired and the semaphore was not signalled, so the frame can be used again as
    // it is.
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR)
    {
        outdated = true;
        return S_FALSE;
    }
    if (acquired == VK_SUBOPTIMAL_KHR)
    {
        // This image still takes the frame; the next present gets a matching swapchain.
        outdated = true;
    }
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
    {
        return Fail(d3d12vk::ToHresult(acquired), "vkAcquireNextImageKHR failed (%d)", acquired);
    }

    auto* backBuffer = static_cast<d3d12vk::Resource*>(backBuffers[currentIndex].Get());
    // Resets the pool as a whole, which is why it was created without the flag for resetting
    // single command buffers.
    vkResetCommandPool(vk, frame.pool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(frame.commands, &begin);
    VkImageMemoryBarrier2 toCopy{};
    toCopy.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    // Chained to the wait for the acquired image, which is at the copy's stage.
    toCopy.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    toCopy.dstStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    toCopy.dstAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    // UNDEFINED discards the old content, which is fine because the blit covers the whole image.
    toCopy.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toCopy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toCopy.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toCopy.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toCopy.image = images[imageIndex];
    toCopy.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &toCopy;
    vkCmdPipelineBarrier2(frame.commands, &dependency);
    // The back buffer is in PRESENT, which the layer keeps in the GENERAL layout.
    const VkImageBlit region{
        {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
        {{0, 0, 0}, {static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height), 1}},
        {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
        {{0, 0, 0}, {static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height), 1}}};
    // A blit, since size and format may differ: a 1280x720 buffer is stretched over a 1920x1080
    // window. At equal sizes the nearest filter takes each pixel unchanged.
    vkCmdBlitImage(frame.commands, backBuffer->Image(), VK_IMAGE_LAYOUT_GENERAL, images[imageIndex],
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_NEAREST);
    // Copies the first barrier to keep its image, range and queue families; only stages, access
    // and layouts change.
    VkImageMemoryBarrier2 toPresent = toCopy;
    toPresent.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    toPresent.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    // The semaphore the present waits for is signalled at the copy's stage, after this.
    toPresent.dstStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    // No access is named because the present engine's reads are covered by the semaphore it waits
    // for.
    toPresent.dstAccessMask = 0;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    dependency.pImageMemoryBarriers = &toPresent;
    vkCmdPipelineBarrier2(frame.commands, &dependency);
    vkEndCommandBuffer(frame.commands);

    d3d12vk::Batch batch;
    batch.commandBuffers.push_back(frame.commands);
    batch.acquired = frame.acquired;
    // Chosen by image, unlike the other objects, which come from the frame.
    batch.rendered = rendered[imageIndex];
    batch.swapchain = swapchain;
    batch.imageIndex = imageIndex;
    // Points at a member, so the chain has to outlive the queued present; the result is read at
    // the next call.
    batch.presentResult = &lastPresent;
    // Also stores the timeline value of this submission in the frame, for the wait when the frame
    // comes round again.
    const HRESULT result = queue.SubmitPresentation(std::move(batch), frame.doneValue);
    if (SUCCEEDED(result))
    {
        Submitted(frame.doneValue);
    }
    return result;
}

// FIFO is the fallback because Vulkan requires it of every surface that can be presented to.
// Interval 0 with {FIFO, MAILBOX} gives mailbox; interval 1, or a list with only FIFO, gives FIFO.
// Intervals above 1 behave like 1.
VkPresentModeKHR SwapChain::ChoosePresentMode(UINT syncInterval,
                                              const std::vector<VkPresentModeKHR>& supported)
{
    const auto has = [&supported](VkPresentModeKHR mode)
    { return std::find(supported.begin(), supported.end(), mode) != supported.end(); };
    // A flip-model present without sync shows the newest frame and drops the ones it overtook, without
    // tearing (the layer offers no tearing): mailbox. A surface without it keeps vertical sync.
    if (syncInterval == 0 && has(VK_PRESENT_MODE_MAILBOX_KHR))
    {
        return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

HRESULT SwapChain::Present(UINT interval, UINT flags)
{
    if (flags & DXGI_PRESENT_ALLOW_TEARING)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "Present: tearing was not allowed when the swap chain was made");
    }
    // Waiting for vertical sync or not is the swapchain's present mode: a change makes it again.
    if ((interval == 0) != (syncInterval == 0))
    {
        outdated = true;
    }
    // Stored before PresentToWindow, because a rebuild there reads it to choose the mode.
    syncInterval = interval;
    ++presentCount;
    HRESULT result = S_OK;
    if (surface != VK_NULL_HANDLE)
    {
        result = PresentToWindow();
    }
    if (surface == VK_NULL_HANDLE || result == S_FALSE)
    {
        // Nothing to show: the present still goes through the queue in order, for the latency object.
        std::uint64_t done = 0;
        result = queue.SubmitPresentation(d3d12vk::Batch{}, done);
        if (SUCCEEDED(result))
        {
            Submitted(done);
        }
    }
    if (FAILED(result))
    {
        return result;
    }
    // Reached only after a successful submission, so a failed present leaves the same back buffer
    // current. With 3 buffers, index 2 is followed by 0.
    currentIndex = (currentIndex + 1) % desc.BufferCount;
    return S_OK;
}

void SwapChain::Submitted(std::uint64_t doneValue)
{
    // The next frame may start once no more than `maxLatency` presents are still queued: the
    // event is set when the present `maxLatency` - 1 before this one has gone through.
    queued.push_back(doneValue);
    // With a latency of 2 and presents finishing at 5, 6 and 7: the first leaves {5} and signals
    // at once, the second leaves {5, 6} and waits for 5, the third leaves {6, 7} and waits for 6.
    // A loop, because a lowered latency can leave several surplus entries.
    while (queued.size() > maxLatency)
    {
        queued.pop_front();
    }
    if (queued.size() < maxLatency)
    {
        SetEvent(latencyEvent);
        return;
    }
    device.Waiter().Add(queue.Progress(), queued.front(), latencyEvent);
}

HRESULT SwapChain::GetBuffer(UINT index, REFIID riid, void** surfaceOut)
{
    if (!surfaceOut || index >= backBuffers.size())
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "GetBuffer: there is no back buffer %u", index);
    }
    // The caller gets a counted reference and has to release it before ResizeBuffers will accept
    // the chain.
    return backBuffers[index]->QueryInterface(riid, surfaceOut);
}

HRESULT SwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat,
                                 UINT swapChainFlags)
{
    // 0 passes this test and means that the current count is kept.
    if (bufferCount == 1 || bufferCount > 16)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "ResizeBuffers: %u buffers; flip-model chains have 2 to 16",
                    bufferCount);
    }
    constexpr UINT kFixedFlags =
        DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT | DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
    // XOR leaves the bits that differ from the current flags, and the mask keeps the two that may
    // not change. Other flags can be changed freely.
    if ((swapChainFlags ^ desc.Flags) & kFixedFlags)
    {
        return Fail(
            DXGI_ERROR_INVALID_CALL,
            "ResizeBuffers: the waitable-object and tearing flags are fixed when the swap chain is made");
    }
    for (std::size_t i = 0; i < backBuffers.size(); ++i)
    {
        backBuffers[i]->AddRef();
        // Release returns the count that remains, so the pair reads it without changing it. A
        // result of 1 means that only `backBuffers` holds the buffer.
        if (backBuffers[i]->Release() > 1)
        {
            return Fail(DXGI_ERROR_INVALID_CALL,
                        "ResizeBuffers: back buffer %zu is still referenced; every reference from GetBuffer "
                        "must be released first",
                        i);
        }
    }
    // The presents already queued read the old buffers.
    d3d12vk::VulkanDevice& vulkan = device.Vulkan();
    {
        const std::lock_guard lock(vulkan.QueueMutex());
        vkQueueWaitIdle(vulkan.Queue());
    }
    std::uint64_t reached = 0;
    vkGetSemaphoreCounterValue(vulkan.Handle(), queue.Progress(), &reached);
    // The idle wait covers only work that has reached the Vulkan queue. If the last present
    // finishes at 7 and the timeline stands at 6, it is still held back and would read a buffer
    // that is about to go.
    if (!queued.empty() && reached < queued.back())
    {
        return Fail(DXGI_ERROR_INVALID_CALL,
                    "ResizeBuffers: a present still waits behind a fence that nothing has signalled");
    }

    const DXGI_SWAP_CHAIN_DESC1 previousDesc = desc;
    std::vector<Microsoft::WRL::ComPtr<ID3D12Resource>> previousBuffers;
    // The swap gives MakeBackBuffers the empty list it needs and keeps the old buffers until the
    // new ones exist, so a failure can restore both them and the description.
    previousBuffers.swap(backBuffers);
    // A count of 0 and an unknown format keep the current values, while a zero width or height is
    // taken from the window by TakeWindowSize.
    desc.BufferCount = bufferCount ? bufferCount : desc.BufferCount;
    desc.Format = newFormat != DXGI_FORMAT_UNKNOWN ? newFormat : desc.Format;
    desc.Width = width;
    desc.Height = height;
    desc.Flags = swapChainFlags;
    TakeWindowSize(desc);
    const HRESULT result = MakeBackBuffers("ResizeBuffers");
    if (FAILED(result))
    {
        desc = previousDesc;
        backBuffers = std::move(previousBuffers);
        return result;
    }
    currentIndex = 0;
    // The Vulkan swapchain is rebuilt at the next present, which also brings the number of frames
    // in line with the new buffer count.
    outdated = true;
    return S_OK;
}

// Reports the sizes in use: zeros given at creation or resize have already been replaced.
HRESULT SwapChain::GetDesc1(DXGI_SWAP_CHAIN_DESC1* out)
{
    if (!out)
    {
        return E_INVALIDARG;
    }
    *out = desc;
    return S_OK;
}

HRESULT SwapChain::SetMaximumFrameLatency(UINT latency)
{
    if (latency < 1 || latency > 16)
    {
        return Fail(DXGI_ERROR_INVALID_CALL, "SetMaximumFrameLatency: %u is outside 1 to 16", latency);
    }
    // Takes effect with the next present, when Submitted trims its queue to the new length; a wait
    // already registered keeps its old target.
    maxLatency = latency;
    return S_OK;
}

} // namespace dxgi
