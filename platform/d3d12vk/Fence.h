#pragma once

#include "platform/d3d12vk/DeviceChild.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>

namespace d3d12vk
{

// ID3D12Fence over a timeline semaphore. `pendingValue` is the highest value any submitted or
// host signal will reach; the queue submitter holds back waits beyond it (see QueueSubmitter).
class Fence final
    : public DeviceChild<ID3D12Fence, ID3D12Fence, ID3D12Pageable, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, UINT64 initialValue, Fence** out);
    ~Fence() override;

    UINT64 STDMETHODCALLTYPE GetCompletedValue() override;
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override;

    VkSemaphore Semaphore() const { return semaphore; }
    std::uint64_t PendingValue() const { return pendingValue.load(); }
    void RaisePendingValue(std::uint64_t value);

protected:
    void OnNameChanged() override;

private:
    Fence(Device& device, VkSemaphore semaphore, UINT64 initialValue);

    VkSemaphore semaphore;
    std::atomic<std::uint64_t> pendingValue;
};

} // namespace d3d12vk
