/*
 * Submits command lists to one D3D12 queue and pools them again once the GPU has run them.
 * ExecuteCommandLists closes and submits the lists, signals the fence and pushes each list with
 * that fence value to inFlightCommandLists. The worker thread waits for the value, resets the list
 * and moves it to availableCommandLists, where GetCommandList looks first. Separate mutexes guard
 * the worker's wake flag, its drain and the count that GetCommandList waits on.
 */
#include "d3d12/CommandQueue.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/ThrowIfFailed.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Synch.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WideText.h"

#include <dxguids/dxguids.h>

#include <exception>
#include <string>

namespace
{

// The CommandQueue constructor is protected and std::make_unique needs a public one, which this
// subclass supplies.
class MakeCommandQueue : public CommandQueue
{
public:
    MakeCommandQueue(Device* device, D3D12_COMMAND_LIST_TYPE type) : CommandQueue(device, type) {}
};

} // namespace

std::unique_ptr<CommandQueue> CommandQueue::Create(Device* device, D3D12_COMMAND_LIST_TYPE type)
{
    return std::make_unique<MakeCommandQueue>(device, type);
}

CommandQueue::CommandQueue(Device* device, D3D12_COMMAND_LIST_TYPE type)
    : device(device), type(type), fenceValue(0), numCommandListsCreated(0), processInFlightCommandLists(true)
{
    ID3D12Device5* d3d12Device = device->GetD3D12Device();

    D3D12_COMMAND_QUEUE_DESC desc = {};
    desc.Type = type;
    desc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    desc.NodeMask = 0;
    ThrowIfFailed(d3d12Device->CreateCommandQueue(&desc, IID_PPV_ARGS(&d3d12CommandQueue)));
    ThrowIfFailed(d3d12Device->CreateFence(fenceValue, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&d3d12Fence)));

    std::wstring threadName = L"ProccessInFlightCommandLists ";
    switch (type)
    {
    case D3D12_COMMAND_LIST_TYPE_DIRECT:
        d3d12CommandQueue->SetName(L"Direct Command Queue");
        threadName += L"(Direct)";
        break;
    case D3D12_COMMAND_LIST_TYPE_COMPUTE:
        d3d12CommandQueue->SetName(L"Compute Command Queue");
        threadName += L"(Compute)";
        break;
    case D3D12_COMMAND_LIST_TYPE_COPY:
        d3d12CommandQueue->SetName(L"Copy Command Queue");
        threadName += L"(Copy)";
        break;
    default:
        break;
    }

    // Started last, because the worker uses the queue, fence and mutexes through this. threadName
    // is captured by copy, since the local may be gone before the thread reads it.
    processInFlightCommandListsThread = std::thread(
        [this, threadName]
        {
            SetThreadDescription(GetCurrentThread(), threadName.c_str());
            ProccessInFlightCommandLists();
        });
}

CommandQueue::~CommandQueue()
{
    // The flag must be cleared before the wake, or the worker could see it still true and go back
    // to sleep, leaving join waiting.
    processInFlightCommandLists = false;
    WakeWorker();
    processInFlightCommandListsThread.join();
}

std::shared_ptr<CommandList> CommandQueue::GetCommandList()
{
    std::shared_ptr<CommandList> commandList;
    if (availableCommandLists.TryPop(commandList))
    {
        return commandList;
    }
    if (numCommandListsCreated >= kCommandListCap)
    {
        // The GPU is behind: the oldest submitted list comes back once it has run, and every list
        // holds its own memory. With none on its way back, waiting would never end.
        std::unique_lock lock(recycledMutex);
        recycledCV.wait(lock,
                        [this, &commandList] {
                            // With 12 lists made and 2 recycling, the caller sleeps until the
                            // worker returns one. If resets fail and the count drops to 0, it
                            // wakes with no list and goes on to make another.
                            return availableCommandLists.TryPop(commandList) || numCommandListsRecycling == 0;
                        });
        if (commandList)
        {
            return commandList;
        }
    }
    ++numCommandListsCreated;
    return CommandList::Create(device, type);
}

uint64_t CommandQueue::ExecuteCommandList(std::shared_ptr<CommandList> commandList)
{
    return ExecuteCommandLists({std::move(commandList)});
}

uint64_t CommandQueue::ExecuteCommandLists(const std::vector<std::shared_ptr<CommandList>>& commandLists)
{
    std::vector<std::shared_ptr<CommandList>> toBeQueued;
    std::vector<std::shared_ptr<CommandList>> generateMipsCommandLists;
    std::vector<ID3D12CommandList*> d3d12CommandLists;
    toBeQueued.reserve(commandLists.size() * 2);
    generateMipsCommandLists.reserve(commandLists.size());
    d3d12CommandLists.reserve(commandLists.size() * 2);

    uint64_t signalledValue = 0;
    {
        // Held from Close to Signal, so another thread's lists cannot be closed and submitted here
        // in between, and barriers are worked out in the order the lists are submitted.
        std::lock_guard stateLock(ResourceStateTracker::GetGlobalMutex());
        for (const std::shared_ptr<CommandList>& commandList : commandLists)
        {
            std::shared_ptr<CommandList> pendingCommandList = GetCommandList();
            const bool hasPendingBarriers = commandList->Close(*pendingCommandList);
            pendingCommandList->Close();
            // The barrier list must run before the list that relies on it. For lists A and B where
            // only A has pending barriers, the GPU gets A's barrier list, A, B, while toBeQueued
            // holds four entries, because B's unused barrier list has to return to the pool too.
            if (hasPendingBarriers)
            {
                d3d12CommandLists.push_back(pendingCommandList->GetGraphicsCommandList().Get());
            }
            d3d12CommandLists.push_back(commandList->GetGraphicsCommandList().Get());

            toBeQueued.push_back(pendingCommandList);
            toBeQueued.push_back(commandList);

            if (std::shared_ptr<CommandList> generateMipsCommandList =
                    commandList->GetGenerateMipsCommandList())
            {
                generateMipsCommandLists.push_back(std::move(generateMipsCommandList));
            }
        }
        d3d12CommandQueue->ExecuteCommandLists(static_cast<UINT>(d3d12CommandLists.size()),
                                               d3d12CommandLists.empty() ? nullptr
                                                                         : d3d12CommandLists.data());
        signalledValue = Signal();
    }

    {
        std::lock_guard lock(recycledMutex);
        // Counted before the push: the worker could otherwise finish a list first and take the
        // unsigned count below 0, wrapping it.
        numCommandListsRecycling += toBeQueued.size();
    }
    for (std::shared_ptr<CommandList>& commandList : toBeQueued)
    {
        inFlightCommandLists.Push({signalledValue, std::move(commandList)});
    }
    WakeWorker();

    if (!generateMipsCommandLists.empty())
    {
        // The Wait stalls the compute queue on the GPU, not this thread, until this queue's fence
        // gets there. The nested call takes the global state mutex again, so stateLock has to be
        // released by now.
        CommandQueue& computeQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE);
        computeQueue.GetD3D12CommandQueue()->Wait(d3d12Fence.Get(), fenceValue);
        computeQueue.ExecuteCommandLists(generateMipsCommandLists);
    }
    return signalledValue;
}

uint64_t CommandQueue::Signal()
{
    const uint64_t value = ++fenceValue;
    d3d12CommandQueue->Signal(d3d12Fence.Get(), value);
    return value;
}

bool CommandQueue::IsFenceComplete(uint64_t value) const
{
    // A removed device reports UINT64_MAX, so every value then counts as complete and waiters do
    // not hang.
    return d3d12Fence->GetCompletedValue() >= value;
}

void CommandQueue::WaitForFenceValue(uint64_t value) const
{
    if (IsFenceComplete(value))
    {
        return;
    }
    const HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!event)
    {
        return;
    }
    d3d12Fence->SetEventOnCompletion(value, event);
    WaitForSingleObject(event, INFINITE);
    CloseHandle(event);
}

void CommandQueue::Flush()
{
    // The worker holds this mutex through its whole drain, so an empty queue seen here also means
    // the last popped list has been dealt with, not just taken out.
    std::unique_lock lock(processInFlightCommandListsThreadMutex);
    processInFlightCommandListsThreadCV.wait(lock, [this] { return inFlightCommandLists.Empty(); });
    WaitForFenceValue(fenceValue);
}

void CommandQueue::WakeWorker()
{
    {
        std::lock_guard lock(workerWakeMutex);
        // Set under the mutex so that a worker between testing its predicate and going to sleep
        // cannot miss it. Several calls before it wakes merge into one drain.
        workerWakePending = true;
    }
    workerWakeCV.notify_one();
}

void CommandQueue::ProccessInFlightCommandLists()
{
    while (true)
    {
        {
            std::unique_lock wakeLock(workerWakeMutex);
            workerWakeCV.wait(wakeLock, [this] { return workerWakePending || !processInFlightCommandLists; });
            workerWakePending = false;
        }
        if (!processInFlightCommandLists)
        {
            return;
        }

        {
            std::lock_guard lock(processInFlightCommandListsThreadMutex);
            CommandListEntry entry;
            while (inFlightCommandLists.TryPop(entry))
            {
                WaitForFenceValue(entry.first);
                // A list whose reset failed is dropped rather than handed out again half-reset;
                // GetCommandList then makes a fresh one.
                try
                {
                    entry.second->Reset();
                    availableCommandLists.Push(std::move(entry.second));
                }
                catch (const std::exception& error)
                {
                    OutputDebugStringW((L"Dropped a command list whose reset failed: " +
                                        WideFromNarrow(error.what()) + L"\n")
                                           .c_str());
                }
                entry.second.reset();
                {
                    std::lock_guard recycledLock(recycledMutex);
                    // Lowered on success and failure alike, and only after the push, so a waiter
                    // that sees 0 has already had its chance to pop the list.
                    --numCommandListsRecycling;
                }
                recycledCV.notify_all();
            }
        }
        processInFlightCommandListsThreadCV.notify_all();
    }
}
