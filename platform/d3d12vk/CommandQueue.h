#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/QueueSubmitter.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <mutex>

namespace d3d12vk
{

class Fence;

// ID3D12CommandQueue: batches for the device's QueueSubmitter, chained on a timeline of the
// queue's own so that its work runs in order, as Direct3D 12 queues do. A Wait is carried by
// the queue's next batch.
class CommandQueue final : public DeviceChild<ID3D12CommandQueue, ID3D12CommandQueue, ID3D12Pageable,
                                              ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc, CommandQueue** out);
    ~CommandQueue() override;

    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                              const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT,
                                              const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*,
                                              D3D12_TILE_MAPPING_FLAGS) override;
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                            ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                            const D3D12_TILE_REGION_SIZE*, D3D12_TILE_MAPPING_FLAGS) override;
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override;
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* frequency) override;
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64* gpuTimestamp, UINT64* cpuTimestamp) override;
    D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }

    // Submits the swap chain's work in this queue's order; `progressValue` is the value the
    // queue's timeline (`Progress()`) reaches when it is done.
    HRESULT SubmitPresentation(Batch batch, std::uint64_t& progressValue);
    VkSemaphore Progress() const { return progress; }

protected:
    void OnNameChanged() override;

private:
    CommandQueue(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc, VkSemaphore progress);
    HRESULT SubmitBatch(Batch batch, std::uint64_t* progressValue = nullptr);

    D3D12_COMMAND_QUEUE_DESC desc;
    VkSemaphore progress;
    std::mutex mutex;
    std::uint64_t submitted = 0;
    std::vector<std::pair<Microsoft::WRL::ComPtr<Fence>, std::uint64_t>> pendingWaits;
};

} // namespace d3d12vk
