/*
 * Feeds Direct3D 12 batches to the one shared VkQueue in an order that cannot stall it. Submit
 * appends to the backlog, and PumpLocked sends each batch whose fence waits are all promised
 * through SubmitNow, which raises the promised values and may thereby release further batches.
 * Setup commands gather in a single open command buffer between BeginSetup and EndSetup, and
 * SubmitSetupLocked sends them ahead of the next batch. The backlog and setup state are guarded by
 * mutex; the VkQueue has its own lock, taken after it.
 */
#include "platform/d3d12vk/QueueSubmitter.h"

#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Fence.h"
#include "platform/d3d12vk/ResourceStates.h"
#include "platform/d3d12vk/TimelineSemaphore.h"
#include "platform/d3d12vk/VulkanDevice.h"

#include <set>

namespace d3d12vk
{

// Both Vulkan objects are made before the QueueSubmitter exists, so a failure can be returned as
// an HRESULT; out is written only on success.
HRESULT QueueSubmitter::Make(VulkanDevice& vulkan, std::unique_ptr<QueueSubmitter>& out)
{
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Setup buffers are freed one by one, never reset.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = vulkan.QueueFamily();
    VkCommandPool setupPool = VK_NULL_HANDLE;
    const VkResult poolResult = vkCreateCommandPool(vulkan.Handle(), &poolInfo, nullptr, &setupPool);
    if (poolResult != VK_SUCCESS)
    {
        return Fail(ToHresult(poolResult), "creating the setup command pool failed (%d)", poolResult);
    }
    VkSemaphore setupDone = VK_NULL_HANDLE;
    // The timeline starts at 0 and setupValue does too, so the first setup submission signals 1.
    const HRESULT result = MakeTimelineSemaphore(vulkan.Handle(), 0, "the setup work's", setupDone);
    if (FAILED(result))
    {
        // No QueueSubmitter owns the pool yet, so it has to be destroyed here.
        vkDestroyCommandPool(vulkan.Handle(), setupPool, nullptr);
        return result;
    }
    out.reset(new QueueSubmitter(vulkan, setupPool, setupDone));
    return S_OK;
}

QueueSubmitter::QueueSubmitter(VulkanDevice& vulkan, VkCommandPool setupPool, VkSemaphore setupDone)
    : vulkan(vulkan), setupPool(setupPool), setupDone(setupDone)
{
}

QueueSubmitter::~QueueSubmitter()
{
    if (!backlog.empty())
    {
        Report("%zu submissions still wait for fence values that were never signalled", backlog.size());
    }
    // Destroying the pool also frees its command buffers, and none of them may still be running on
    // the GPU.
    vkDeviceWaitIdle(vulkan.Handle());
    vkDestroyCommandPool(vulkan.Handle(), setupPool, nullptr);
    vkDestroySemaphore(vulkan.Handle(), setupDone, nullptr);
}

// Returns with mutex held, so that nobody else can record into or submit the buffer meanwhile.
// Each call must be paired with EndSetup on the same thread, after the last command is recorded.
VkCommandBuffer QueueSubmitter::BeginSetup()
{
    mutex.lock();
    // An open buffer is shared by successive callers until SubmitSetupLocked closes it; only then
    // does the next call start another.
    if (setup == VK_NULL_HANDLE)
    {
        RecycleSetup();
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = setupPool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        vkAllocateCommandBuffers(vulkan.Handle(), &allocate, &setup);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(setup, &begin);
    }
    return setup;
}

void QueueSubmitter::EndSetup()
{
    mutex.unlock();
}

// Frees the setup buffers the GPU has finished. With buffers in flight for values 3 and 4 and a
// counter of 3, the first is freed and the second stays. The caller holds mutex, which also guards
// the pool.
void QueueSubmitter::RecycleSetup()
{
    std::uint64_t done = 0;
    vkGetSemaphoreCounterValue(vulkan.Handle(), setupDone, &done);
    std::erase_if(setupInFlight,
                  [&](const std::pair<VkCommandBuffer, std::uint64_t>& entry)
                  {
                      if (entry.second > done)
                      {
                          return false;
                      }
                      vkFreeCommandBuffers(vulkan.Handle(), setupPool, 1, &entry.first);
                      return true;
                  });
}

// The batch goes to the back of the backlog even when it is ready, which keeps the order within
// its queue. The result may come from an older batch that this call released.
HRESULT QueueSubmitter::Submit(Batch batch)
{
    const std::lock_guard lock(mutex);
    backlog.push_back(std::move(batch));
    return PumpLocked();
}

HRESULT QueueSubmitter::Pump()
{
    const std::lock_guard lock(mutex);
    return PumpLocked();
}

// Each pass submits at most one batch and then starts again from the front. Say queue A waits for
// value 5 and queue B's batch behind it signals 5: the first pass skips A and submits B, which
// promises 5, and the second pass submits A.
HRESULT QueueSubmitter::PumpLocked()
{
    bool progress = true;
    while (progress)
    {
        progress = false;
        std::set<const void*> blocked;
        for (auto it = backlog.begin(); it != backlog.end(); ++it)
        {
            // An earlier batch of this queue is held back, so this one must not overtake it, even
            // if its own waits are met.
            if (blocked.count(it->queue))
            {
                continue;
            }
            bool ready = true;
            for (const auto& [fence, value] : it->waits)
            {
                // The value only has to be promised, not reached: the GPU does the remaining
                // waiting.
                ready = ready && fence->PendingValue() >= value;
            }
            if (!ready)
            {
                blocked.insert(it->queue);
                continue;
            }
            // Erasing invalidates the iterator, so the batch is moved out first and the scan is
            // left with break after the submission.
            Batch batch = std::move(*it);
            backlog.erase(it);
            const HRESULT result = SubmitNow(batch);
            if (FAILED(result))
            {
                return result;
            }
            progress = true;
            break;
        }
    }
    return S_OK;
}

// Closes and submits the open setup buffer, if there is one. The caller holds both mutex and the
// device's queue mutex.
HRESULT QueueSubmitter::SubmitSetupLocked()
{
    if (setup == VK_NULL_HANDLE)
    {
        return S_OK;
    }
    vkEndCommandBuffer(setup);
    VkCommandBufferSubmitInfo setupCommands{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, setup, 0};
    VkSemaphoreSubmitInfo setupSignal{
        VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, setupDone, ++setupValue, AnyUseScope().stages, 0};
    VkSubmitInfo2 info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    info.commandBufferInfoCount = 1;
    info.pCommandBufferInfos = &setupCommands;
    info.signalSemaphoreInfoCount = 1;
    info.pSignalSemaphoreInfos = &setupSignal;
    const VkResult result = vkQueueSubmit2(vulkan.Queue(), 1, &info, VK_NULL_HANDLE);
    // The buffer is kept with the value that marks its end, so that RecycleSetup can tell when to
    // free it.
    setupInFlight.emplace_back(setup, setupValue);
    setup = VK_NULL_HANDLE;
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "submitting setup work failed (%d)", result);
    }
    return S_OK;
}

void QueueSubmitter::SettleSetup()
{
    const std::lock_guard lock(mutex);
    {
        const std::lock_guard queueLock(vulkan.QueueMutex());
        SubmitSetupLocked();
    }
    // Waiting for the latest value covers all earlier setup work too. If there never was any,
    // setupValue is 0 and the wait returns at once.
    VkSemaphoreWaitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    info.semaphoreCount = 1;
    info.pSemaphores = &setupDone;
    info.pValues = &setupValue;
    vkWaitSemaphores(vulkan.Handle(), &info, UINT64_MAX);
}

// Called by PumpLocked with mutex held, once every fence wait of the batch is promised.
HRESULT QueueSubmitter::SubmitNow(Batch& batch)
{
    const VkPipelineStageFlags2 allStages = AnyUseScope().stages;
    // Waits hold back only the stages the batch's commands run in: its copies need not wait where
    // only its draws would, and a batch of copies leaves the other stages free.
    const VkPipelineStageFlags2 consumers =
        batch.consumers != VK_PIPELINE_STAGE_2_NONE ? batch.consumers : allStages;
    // A presentation's only use of the acquired image is the copy of the back buffer into it.
    const VkPipelineStageFlags2 presentCopy = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    std::vector<VkSemaphoreSubmitInfo> waits;
    std::vector<VkSemaphoreSubmitInfo> signals;
    for (const auto& [fence, value] : batch.waits)
    {
        waits.push_back(
            {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, fence->Semaphore(), value, consumers, 0});
    }
    // Chains the batches of one queue: the batch with value 3 waits for 2. The first has value 1
    // and no predecessor.
    if (batch.progressValue > 1)
    {
        waits.push_back({VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, batch.progress,
                         batch.progressValue - 1, consumers, 0});
    }
    for (const auto& [fence, value] : batch.signals)
    {
        // A timeline only moves forward: a value at or below one already promised changes nothing.
        if (value > fence->PendingValue())
        {
            signals.push_back(
                {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, fence->Semaphore(), value, allStages, 0});
        }
    }
    signals.push_back({VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, batch.progress, batch.progressValue,
                       allStages, 0});

    std::vector<VkCommandBufferSubmitInfo> commands;
    for (VkCommandBuffer buffer : batch.commandBuffers)
    {
        commands.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, buffer, 0});
    }

    // Held until the return, so setup work, batch and presentation reach the VkQueue with nothing
    // from another thread in between.
    const std::lock_guard queueLock(vulkan.QueueMutex());
    const HRESULT setupResult = SubmitSetupLocked();
    if (FAILED(setupResult))
    {
        return setupResult;
    }
    // Setup work of an earlier submission may still be running, so the wait is added even when
    // nothing was submitted just now.
    if (setupValue > 0)
    {
        waits.push_back(
            {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, setupDone, setupValue, consumers, 0});
    }

    if (batch.acquired != VK_NULL_HANDLE)
    {
        // This semaphore and the rendered one are binary, so their value of 0 is ignored.
        waits.push_back(
            {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, batch.acquired, 0, presentCopy, 0});
    }
    if (batch.rendered != VK_NULL_HANDLE)
    {
        signals.push_back(
            {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, nullptr, batch.rendered, 0, presentCopy, 0});
    }
    VkSubmitInfo2 info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    info.waitSemaphoreInfoCount = static_cast<uint32_t>(waits.size());
    info.pWaitSemaphoreInfos = waits.data();
    info.commandBufferInfoCount = static_cast<uint32_t>(commands.size());
    info.pCommandBufferInfos = commands.data();
    info.signalSemaphoreInfoCount = static_cast<uint32_t>(signals.size());
    info.pSignalSemaphoreInfos = signals.data();
    const VkResult result = vkQueueSubmit2(vulkan.Queue(), 1, &info, VK_NULL_HANDLE);
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "vkQueueSubmit2 failed (%d)", result);
    }
    // Raised only after the submission succeeded, since PumpLocked releases waiting batches on the
    // strength of these values.
    for (const auto& [fence, value] : batch.signals)
    {
        fence->RaisePendingValue(value);
    }
    // The present waits for the rendered semaphore, whose signal must already be queued. Its
    // result goes only to presentResult, a pointer that must stay valid for as long as the batch
    // may sit in the backlog.
    if (batch.swapchain != VK_NULL_HANDLE)
    {
        VkPresentInfoKHR present{};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &batch.rendered;
        present.swapchainCount = 1;
        present.pSwapchains = &batch.swapchain;
        present.pImageIndices = &batch.imageIndex;
        const VkResult presented = vkQueuePresentKHR(vulkan.Queue(), &present);
        if (batch.presentResult)
        {
            *batch.presentResult = presented;
        }
    }
    return S_OK;
}

} // namespace d3d12vk
