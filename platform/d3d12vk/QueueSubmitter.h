#pragma once

#include "platform/d3d12vk/Fence.h"
#include "platform/win32/WinTypes.h"

#include <vulkan/vulkan.h>

#include <wsl/wrladapter.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d12vk
{

class VulkanDevice;

// One submission of a Direct3D 12 queue: the fence values it waits for, its command buffers,
// and the fence values it signals once everything before it on that queue is done.
struct Batch
{
    const void* queue = nullptr;
    VkSemaphore progress = VK_NULL_HANDLE; // the queue's own timeline, chaining its batches
    std::uint64_t progressValue = 0;       // this batch signals it; it waits for value - 1
    std::vector<VkCommandBuffer> commandBuffers;
    // The stages its commands run in, which are all that its waits hold back; NONE holds back every stage.
    VkPipelineStageFlags2 consumers = VK_PIPELINE_STAGE_2_NONE;
    std::vector<std::pair<Microsoft::WRL::ComPtr<Fence>, std::uint64_t>> waits;
    std::vector<std::pair<Microsoft::WRL::ComPtr<Fence>, std::uint64_t>> signals;
    // A presentation: the acquired image's semaphore to wait for, the one to signal for the
    // present, and the present itself, queued right after the batch.
    VkSemaphore acquired = VK_NULL_HANDLE;
    VkSemaphore rendered = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::uint32_t imageIndex = 0;
    VkResult* presentResult = nullptr;
};

// All Direct3D 12 queues of a device share one VkQueue. Direct3D 12 lets a queue wait for a fence
// value that another queue (or the host) signals later; on one VkQueue that wait would stall the
// signal queued behind it, so a batch waiting for a value nobody has yet promised is held back
// here, with everything after it on the same queue, until the value is promised.
class QueueSubmitter
{
public:
    static HRESULT Make(VulkanDevice& vulkan, std::unique_ptr<QueueSubmitter>& out);
    ~QueueSubmitter();
    QueueSubmitter(const QueueSubmitter&) = delete;
    QueueSubmitter& operator=(const QueueSubmitter&) = delete;

    HRESULT Submit(Batch batch);
    // Called after a host Signal raised a fence's pending value.
    HRESULT Pump();

    // Setup work recorded outside any command list (first layouts of new images, clearing the
    // layer's own resources); it is submitted ahead of the next batch, which waits for it.
    VkCommandBuffer BeginSetup();
    void EndSetup();
    // Submits pending setup work and waits for all of it, before an object it uses is destroyed.
    void SettleSetup();

private:
    QueueSubmitter(VulkanDevice& vulkan, VkCommandPool setupPool, VkSemaphore setupDone);

    HRESULT SubmitNow(Batch& batch);
    HRESULT PumpLocked();
    HRESULT SubmitSetupLocked();
    void RecycleSetup();

    VulkanDevice& vulkan;
    std::recursive_mutex mutex;
    std::deque<Batch> backlog;

    VkCommandPool setupPool = VK_NULL_HANDLE;
    VkCommandBuffer setup = VK_NULL_HANDLE;
    VkSemaphore setupDone = VK_NULL_HANDLE;
    std::uint64_t setupValue = 0;
    std::vector<std::pair<VkCommandBuffer, std::uint64_t>> setupInFlight;
};

} // namespace d3d12vk
