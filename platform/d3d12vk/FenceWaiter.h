#pragma once

#include "platform/win32/WinTypes.h"

#include <vulkan/vulkan.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d12vk
{

// Sets Win32 events when timeline semaphores reach their values (SetEventOnCompletion). One
// thread per device waits on all pending semaphores at once; a private "wake" semaphore
// interrupts that wait whenever the list changes.
class FenceWaiter
{
public:
    static HRESULT Make(VkDevice device, std::unique_ptr<FenceWaiter>& out);
    ~FenceWaiter();
    FenceWaiter(const FenceWaiter&) = delete;
    FenceWaiter& operator=(const FenceWaiter&) = delete;

    void Add(VkSemaphore semaphore, std::uint64_t value, HANDLE event);
    // Drops every wait on `semaphore` and returns once the thread no longer uses it.
    void Forget(VkSemaphore semaphore);

private:
    FenceWaiter(VkDevice device, VkSemaphore wake);

    struct Wait
    {
        VkSemaphore semaphore;
        std::uint64_t value;
        HANDLE event;
    };

    void Run();
    void Wake();

    VkDevice device;
    VkSemaphore wake = VK_NULL_HANDLE;
    std::uint64_t wakeValue = 0;
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<Wait> waits;
    bool waiting = false;
    std::uint64_t passes = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace d3d12vk
