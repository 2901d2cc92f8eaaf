#include "platform/d3d12vk/FenceWaiter.h"

#include "platform/d3d12vk/TimelineSemaphore.h"
#include "platform/win32/Synch.h"

namespace d3d12vk
{

HRESULT FenceWaiter::Make(VkDevice device, std::unique_ptr<FenceWaiter>& out)
{
    VkSemaphore wake = VK_NULL_HANDLE;
    const HRESULT result = MakeTimelineSemaphore(device, 0, "the fence waiter's", wake);
    if (FAILED(result))
    {
        return result;
    }
    out.reset(new FenceWaiter(device, wake));
    return S_OK;
}

FenceWaiter::FenceWaiter(VkDevice device, VkSemaphore wake) : device(device), wake(wake)
{
    thread = std::thread([this] { Run(); });
}

FenceWaiter::~FenceWaiter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
        Wake();
    }
    thread.join();
    vkDestroySemaphore(device, wake, nullptr);
}

void FenceWaiter::Add(VkSemaphore semaphore, std::uint64_t value, HANDLE event)
{
    const std::lock_guard lock(mutex);
    waits.push_back({semaphore, value, event});
    Wake();
}

void FenceWaiter::Forget(VkSemaphore semaphore)
{
    std::unique_lock lock(mutex);
    std::erase_if(waits, [semaphore](const Wait& wait) { return wait.semaphore == semaphore; });
    if (waiting)
    {
        // The thread's next pass builds its list without the semaphore.
        const std::uint64_t seen = passes;
        Wake();
        idle.wait(lock, [this, seen] { return passes != seen; });
    }
}

void FenceWaiter::Wake()
{
    VkSemaphoreSignalInfo signal{};
    signal.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO;
    signal.semaphore = wake;
    signal.value = ++wakeValue;
    vkSignalSemaphore(device, &signal);
}

void FenceWaiter::Run()
{
    std::unique_lock lock(mutex);
    while (!stopping)
    {
        // Fire what has completed, then sleep on the rest plus the wake semaphore.
        std::vector<VkSemaphore> semaphores{wake};
        std::vector<std::uint64_t> values{wakeValue + 1};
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
            semaphores.push_back(it->semaphore);
            values.push_back(it->value);
            ++it;
        }
        waiting = true;
        lock.unlock();
        VkSemaphoreWaitInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
        info.flags = VK_SEMAPHORE_WAIT_ANY_BIT;
        info.semaphoreCount = static_cast<uint32_t>(semaphores.size());
        info.pSemaphores = semaphores.data();
        info.pValues = values.data();
        vkWaitSemaphores(device, &info, UINT64_MAX);
        lock.lock();
        waiting = false;
        ++passes;
        idle.notify_all();
    }
}

} // namespace d3d12vk
