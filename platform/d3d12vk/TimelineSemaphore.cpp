/*
 * Creates a Vulkan timeline semaphore with a given starting counter and turns a failed creation
 * into a reported HRESULT.
 */
#include "platform/d3d12vk/TimelineSemaphore.h"

#include "platform/d3d12vk/Diagnostics.h"

namespace d3d12vk
{

HRESULT MakeTimelineSemaphore(VkDevice device, std::uint64_t initialValue, const char* owner,
                              VkSemaphore& semaphore)
{
    VkSemaphoreTypeCreateInfo type{};
    type.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = initialValue;
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    // Without this chained type info Vulkan would make a binary semaphore, which has no counter to
    // wait on or signal to.
    info.pNext = &type;
    semaphore = VK_NULL_HANDLE;
    const VkResult result = vkCreateSemaphore(device, &info, nullptr, &semaphore);
    if (result != VK_SUCCESS)
    {
        semaphore = VK_NULL_HANDLE;
        return Fail(ToHresult(result), "creating %s timeline semaphore failed (%d)", owner, result);
    }
    return S_OK;
}

} // namespace d3d12vk
