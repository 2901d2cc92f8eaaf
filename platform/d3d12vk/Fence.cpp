/*
 * Runs a fence on a Vulkan timeline semaphore, whose counter is the completed value. A wait that
 * is not yet met goes to the device's waiter along with its event, or blocks the caller when there
 * is no event. A host signal moves the counter, then raises the pending value and pumps the
 * submitter, so that queue work held back for that value can go on.
 */
#include "platform/d3d12vk/Fence.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/TimelineSemaphore.h"
#include "platform/win32/Synch.h"

namespace d3d12vk
{

HRESULT Fence::Make(Device& device, UINT64 initialValue, Fence** out)
{
    VkSemaphore semaphore = VK_NULL_HANDLE;
    const HRESULT result =
        MakeTimelineSemaphore(device.Vulkan().Handle(), initialValue, "a fence's", semaphore);
    if (FAILED(result))
    {
        return result;
    }
    *out = new Fence(device, semaphore, initialValue);
    return S_OK;
}

Fence::Fence(Device& device, VkSemaphore semaphore, UINT64 initialValue)
    : DeviceChild("ID3D12Fence", &device), semaphore(semaphore), pendingValue(initialValue)
{
}

Fence::~Fence()
{
    // Forget has to come first: it returns once the waiter thread has let go of the semaphore,
    // which must not be destroyed during a wait.
    Owner().Waiter().Forget(semaphore);
    vkDestroySemaphore(Owner().Vulkan().Handle(), semaphore, nullptr);
}

UINT64 Fence::GetCompletedValue()
{
    std::uint64_t value = 0;
    vkGetSemaphoreCounterValue(Owner().Vulkan().Handle(), semaphore, &value);
    return value;
}

HRESULT Fence::SetEventOnCompletion(UINT64 value, HANDLE event)
{
    // With the counter at 5, a request for 5 or 3 sets the event here and never reaches the
    // waiter.
    if (GetCompletedValue() >= value)
    {
        if (event)
        {
            SetEvent(event);
        }
        return S_OK;
    }
    if (!event)
    {
        // A null event makes the call itself wait, as on Windows.
        VkSemaphoreWaitInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
        info.semaphoreCount = 1;
        info.pSemaphores = &semaphore;
        info.pValues = &value;
        return ToHresult(vkWaitSemaphores(Owner().Vulkan().Handle(), &info, UINT64_MAX));
    }
    Owner().Waiter().Add(semaphore, value, event);
    return S_OK;
}

HRESULT Fence::Signal(UINT64 value)
{
    // A timeline only moves forward; a value at or below the current one changes nothing.
    if (value <= GetCompletedValue())
    {
        return S_OK;
    }
    VkSemaphoreSignalInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO;
    info.semaphore = semaphore;
    info.value = value;
    const VkResult result = vkSignalSemaphore(Owner().Vulkan().Handle(), &info);
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "signalling a fence from the host failed (%d)", result);
    }
    // Raised after the signal succeeded, so a failure leaves the pending value alone, and before
    // Pump, which is to see the new value.
    RaisePendingValue(value);
    return Owner().Submitter().Pump();
}

void Fence::RaisePendingValue(std::uint64_t value)
{
    std::uint64_t current = pendingValue.load();
    // A failed exchange reloads `current`, so the loop also ends when another thread has stored a
    // value at least as high. The pending value therefore never falls.
    while (current < value && !pendingValue.compare_exchange_weak(current, value))
    {
    }
}

void Fence::OnNameChanged()
{
    Owner().Vulkan().SetObjectName(VK_OBJECT_TYPE_SEMAPHORE, reinterpret_cast<std::uint64_t>(semaphore),
                                   GetDebugName().c_str());
}

} // namespace d3d12vk
