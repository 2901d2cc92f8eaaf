#pragma once

#include "platform/win32/WinTypes.h"

#include <vulkan/vulkan.h>

#include <cstdint>

namespace d3d12vk
{

// Fences, queues and the layer's own waits all stand on timeline semaphores. A failure is
// reported with `owner` ("a fence's") and returned as an HRESULT; `semaphore` then stays null.
HRESULT MakeTimelineSemaphore(VkDevice device, std::uint64_t initialValue, const char* owner,
                              VkSemaphore& semaphore);

} // namespace d3d12vk
