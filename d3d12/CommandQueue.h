#pragma once

#include "d3d12/ThreadSafeQueue.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CommandList;
class Device;

// One platform queue with its fence. It hands out open command lists, submits them with the
// barriers that reconcile their resource states, and recycles each list on a worker thread once
// the GPU has passed it.
class CommandQueue
{
public:
    // Lists a queue makes before it waits for the GPU to hand back the oldest submitted one rather
    // than making another: a steady frame uses about four (the frame's list, the present's, and a
    // barrier list for each) and the swap chain keeps up to three frames in flight.
    static constexpr uint64_t kCommandListCap = 12;

    static std::unique_ptr<CommandQueue> Create(Device* device, D3D12_COMMAND_LIST_TYPE type);

    virtual ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    std::shared_ptr<CommandList> GetCommandList();
    uint64_t ExecuteCommandList(std::shared_ptr<CommandList> commandList);
    uint64_t ExecuteCommandLists(const std::vector<std::shared_ptr<CommandList>>& commandLists);

    uint64_t Signal();
    bool IsFenceComplete(uint64_t fenceValue) const;
    void WaitForFenceValue(uint64_t fenceValue) const;
    // Returns once every submitted list is recycled and the GPU has reached the last signal.
    void Flush();

    Microsoft::WRL::ComPtr<ID3D12CommandQueue> GetD3D12CommandQueue() const { return d3d12CommandQueue; }
    D3D12_COMMAND_LIST_TYPE GetType() const { return type; }

    // Lists created by this queue so far; recycled lists are not counted again. Past
    // kCommandListCap a list is only made while no submitted list is on its way back (the caller
    // holds all the others).
    uint64_t GetNumCommandListsCreated() const { return numCommandListsCreated; }

protected:
    CommandQueue(Device* device, D3D12_COMMAND_LIST_TYPE type);

private:
    using CommandListEntry = std::pair<uint64_t, std::shared_ptr<CommandList>>;

    void ProccessInFlightCommandLists();
    void WakeWorker();

    Device* device;
    D3D12_COMMAND_LIST_TYPE type;
    Microsoft::WRL::ComPtr<ID3D12CommandQueue> d3d12CommandQueue;
    Microsoft::WRL::ComPtr<ID3D12Fence> d3d12Fence;
    std::atomic_uint64_t fenceValue;
    std::atomic_uint64_t numCommandListsCreated;

    ThreadSafeQueue<CommandListEntry> inFlightCommandLists;
    ThreadSafeQueue<std::shared_ptr<CommandList>> availableCommandLists;

    std::thread processInFlightCommandListsThread;
    std::atomic_bool processInFlightCommandLists;
    std::mutex processInFlightCommandListsThreadMutex;
    std::condition_variable processInFlightCommandListsThreadCV;

    // Submitted lists not yet back in the pool; GetCommandList waits on recycledCV for one of them.
    uint64_t numCommandListsRecycling = 0;
    std::mutex recycledMutex;
    std::condition_variable recycledCV;

    // The idle worker sleeps here instead of polling; submissions and destruction wake it.
    std::mutex workerWakeMutex;
    std::condition_variable workerWakeCV;
    bool workerWakePending = false;
};
