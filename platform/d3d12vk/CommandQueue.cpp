/*
 * Turns Direct3D 12 queue calls into batches for the device's submitter. ExecuteCommandLists,
 * Signal and SubmitPresentation each fill a Batch and pass it through SubmitBatch, which stamps it
 * with the queue's timeline semaphore and the next value on it. Wait submits nothing: it stores
 * the fence and value in pendingWaits, and the next batch of whichever kind takes them along. The
 * mutex guards that list and the submitted counter.
 */
#include "platform/d3d12vk/CommandQueue.h"

#include "platform/d3d12vk/CommandAllocator.h"
#include "platform/d3d12vk/CommandList.h"
#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Fence.h"
#include "platform/d3d12vk/TimelineSemaphore.h"

namespace d3d12vk
{

HRESULT CommandQueue::Make(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc, CommandQueue** out)
{
    if (desc.Type != D3D12_COMMAND_LIST_TYPE_DIRECT && desc.Type != D3D12_COMMAND_LIST_TYPE_COMPUTE &&
        desc.Type != D3D12_COMMAND_LIST_TYPE_COPY)
    {
        return Fail(E_INVALIDARG, "CreateCommandQueue: queue type %d is not supported", desc.Type);
    }
    // The timeline starts at 0, the same as `submitted`, so the first batch's value of 1 is still
    // ahead of it.
    VkSemaphore progress = VK_NULL_HANDLE;
    const HRESULT result = MakeTimelineSemaphore(device.Vulkan().Handle(), 0, "a queue's", progress);
    if (FAILED(result))
    {
        return result;
    }
    *out = new CommandQueue(device, desc, progress);
    return S_OK;
}

CommandQueue::CommandQueue(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc, VkSemaphore progress)
    : DeviceChild("ID3D12CommandQueue", &device), desc(desc), progress(progress)
{
}

CommandQueue::~CommandQueue()
{
    // Submitted work refers to the semaphore; let it finish first.
    {
        // Vulkan wants access to a VkQueue synchronised by the caller, so the wait holds the
        // queue's mutex; the inner scope releases it before the semaphore is destroyed.
        const std::lock_guard lock(Owner().Vulkan().QueueMutex());
        vkQueueWaitIdle(Owner().Vulkan().Queue());
    }
    vkDestroySemaphore(Owner().Vulkan().Handle(), progress, nullptr);
}

void CommandQueue::UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                      const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT,
                                      const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*,
                                      D3D12_TILE_MAPPING_FLAGS)
{
    NotImplemented("ID3D12CommandQueue::UpdateTileMappings");
}

void CommandQueue::CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*,
                                    const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*,
                                    D3D12_TILE_MAPPING_FLAGS)
{
    NotImplemented("ID3D12CommandQueue::CopyTileMappings");
}

HRESULT CommandQueue::SubmitBatch(Batch batch, std::uint64_t* progressValue)
{
    {
        // The number and the waits are taken under one lock, so a concurrent Wait lands wholly in
        // this batch or wholly in a later one.
        const std::lock_guard lock(mutex);
        batch.queue = this;
        batch.progress = progress;
        batch.progressValue = ++submitted;
        if (progressValue)
        {
            *progressValue = batch.progressValue;
        }
        batch.waits = std::move(pendingWaits);
        // A moved-from vector is valid but its contents are unspecified; clearing it makes sure
        // that no wait is carried twice.
        pendingWaits.clear();
    }
    return Owner().Submitter().Submit(std::move(batch));
}

void CommandQueue::ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists)
{
    Batch batch;
    for (UINT i = 0; i < count; ++i)
    {
        auto* list = static_cast<CommandList*>(lists[i]);
        if (!list || !list->IsClosed())
        {
            Report("ExecuteCommandLists: list %u is %s; the batch is dropped", i,
                   list ? "still open" : "null");
            // Leaving before SubmitBatch uses up no timeline value and keeps the pending waits for
            // the next batch.
            return;
        }
        list->DescriptorsUnchanged();
        batch.commandBuffers.push_back(list->Buffer());
        batch.consumers |= list->UsedStages();
    }
    std::uint64_t value = 0;
    if (SUCCEEDED(SubmitBatch(std::move(batch), &value)))
    {
        // Each list's allocator learns which timeline value covers its memory: two lists in the
        // batch with value 5 both report (progress, 5).
        for (UINT i = 0; i < count; ++i)
        {
            static_cast<CommandList*>(lists[i])->Allocator()->Submitted(progress, value);
        }
    }
}

HRESULT CommandQueue::Signal(ID3D12Fence* fence, UINT64 value)
{
    if (!fence)
    {
        return Fail(E_INVALIDARG, "ID3D12CommandQueue::Signal: null fence");
    }
    Batch batch;
    // The batch has no command buffers, but it still takes a timeline value and any pending waits,
    // like a batch of lists.
    batch.signals.emplace_back(static_cast<Fence*>(fence), value);
    return SubmitBatch(std::move(batch));
}

HRESULT CommandQueue::Wait(ID3D12Fence* fence, UINT64 value)
{
    if (!fence)
    {
        return Fail(E_INVALIDARG, "ID3D12CommandQueue::Wait: null fence");
    }
    const std::lock_guard lock(mutex);
    // The ComPtr in the pair keeps the fence alive until a batch takes the wait over.
    pendingWaits.emplace_back(static_cast<Fence*>(fence), value);
    return S_OK;
}

HRESULT CommandQueue::SubmitPresentation(Batch batch, std::uint64_t& progressValue)
{
    return SubmitBatch(std::move(batch), &progressValue);
}

HRESULT CommandQueue::GetTimestampFrequency(UINT64*)
{
    return NotImplemented("ID3D12CommandQueue::GetTimestampFrequency");
}

HRESULT CommandQueue::GetClockCalibration(UINT64*, UINT64*)
{
    return NotImplemented("ID3D12CommandQueue::GetClockCalibration");
}

void CommandQueue::OnNameChanged()
{
    // The queue has no Vulkan object of its own to name, so its debug name goes to the timeline
    // semaphore.
    Owner().Vulkan().SetObjectName(VK_OBJECT_TYPE_SEMAPHORE, reinterpret_cast<std::uint64_t>(progress),
                                   GetDebugName().c_str());
}

} // namespace d3d12vk
