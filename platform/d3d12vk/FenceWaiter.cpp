#include "platform/d3d12vk/FenceWaiter.h"

#include "platform/win32/Synch.h"

#include <algorithm>

namespace d3d12vk
{

HRESULT FenceWaiter::Make(VkDevice device, std::unique_ptr<FenceWaiter>& out)
{
    out.reset(new FenceWaiter(device));
    return S_OK;
}

FenceWaiter::FenceWaiter(VkDevice device) : device(device)
{
    thread = std::thread([this] { Run(); });
}

FenceWaiter::~FenceWaiter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void FenceWaiter::Add(VkSemaphore semaphore, std::uint64_t value, HANDLE event)
{
    {
        const std::lock_guard lock(mutex);
        waits.push_back({semaphore, value, event});
    }
    changed.notify_all();
}

void FenceWaiter::Forget(VkSemaphore semaphore)
{
    std::unique_lock lock(mutex);
    std::erase_if(waits, [semaphore](const Wait& wait) { return wait.semaphore == semaphore; });
    if (waiting)
    {
        // The thread may be inside a wait on the semaphore: its next pass no longer has it.
        const std::uint64_t seen = passes;
        idle.wait(lock, [this, seen] { return passes != seen; });
    }
}

void FenceWaiter::Run()
{
    std::unique_lock lock(mutex);
    while (!stopping)
    {
        // Fire what has completed.
        for (auto it = waits.begin(); it != waits.end();)
        {
            std::uint64_t reached = 0;
            vkGetSemaphoreCounterValue(device, it->semaphore, &reached);
            if (reached >= it->value)
            {
                SetEvent(it->event);
                it = waits.erase(it);
                continue;
            }
            ++it;
        }
        if (waits.empty())
        {
            changed.wait(lock, [this] { return stopping || !waits.empty(); });
            continue;
        }
        // The oldest wait's semaphore, up to the lowest value anyone waits for on it, so that no event
        // of that semaphore is set later than its value is reached.
        const VkSemaphore semaphore = waits.front().semaphore;
        std::uint64_t value = waits.front().value;
        for (const Wait& wait : waits)
        {
            if (wait.semaphore == semaphore)
                value = std::min(value, wait.value);
        }
        waiting = true;
        lock.unlock();
        VkSemaphoreWaitInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
        info.semaphoreCount = 1;
        info.pSemaphores = &semaphore;
        info.pValues = &value;
        vkWaitSemaphores(device, &info, kWaitSliceNanoseconds);
        lock.lock();
        waiting = false;
        ++passes;
        idle.notify_all();
    }
}

} // namespace d3d12vk
