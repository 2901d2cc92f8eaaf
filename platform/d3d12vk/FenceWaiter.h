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
// thread per device blocks on one pending semaphore at a time, for at most kWaitSlice, then looks
// at every wait again. It never asks the driver to wait for any of several semaphores: lavapipe
// answers that with a busy loop, which took a core from its own rasterizer threads.
class FenceWaiter
{
public:
    // The longest a wait on another semaphore, or one added meanwhile, can be noticed late.
    static constexpr std::uint64_t kWaitSliceNanoseconds = 1'000'000;

    static HRESULT Make(VkDevice device, std::unique_ptr<FenceWaiter>& out);
    ~FenceWaiter();
    FenceWaiter(const FenceWaiter&) = delete;
    FenceWaiter& operator=(const FenceWaiter&) = delete;

    void Add(VkSemaphore semaphore, std::uint64_t value, HANDLE event);
    // Drops every wait on `semaphore` and returns once the thread no longer uses it.
    void Forget(VkSemaphore semaphore);

private:
    explicit FenceWaiter(VkDevice device);

    struct Wait
    {
        VkSemaphore semaphore;
        std::uint64_t value;
        HANDLE event;
    };

    void Run();

    VkDevice device;
    std::mutex mutex;
    // Wakes the thread when it sleeps without waits, and when it is to stop.
    std::condition_variable changed;
    std::condition_variable idle;
    std::vector<Wait> waits;
    bool waiting = false;
    std::uint64_t passes = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace d3d12vk
