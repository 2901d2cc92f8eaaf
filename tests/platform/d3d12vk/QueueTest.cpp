#include "GpuTest.h"

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Fences here are signalled from host threads while the queues and the host wait on them. The validation
// layer's synchronisation checks (1.3.239) follow such a timeline semaphore with a wait of their own that gives
// up after ten seconds when the machine is busy and reports that timeout as an error ("most likely a validation
// bug"); they see nothing between submissions either. These tests run under the layer's other checks.
class QueueTest : public GpuTest
{
protected:
    void SetUp() override
    {
        const char* enables = std::getenv("VK_LAYER_ENABLES");
        savedEnables = enables ? std::optional<std::string>(enables) : std::nullopt;
        setenv("VK_LAYER_ENABLES", "", 1);
        GpuTest::SetUp();
    }

    void TearDown() override
    {
        GpuTest::TearDown();
        if (savedEnables)
            setenv("VK_LAYER_ENABLES", savedEnables->c_str(), 1);
        else
            unsetenv("VK_LAYER_ENABLES");
    }

private:
    std::optional<std::string> savedEnables;
};

ComPtr<ID3D12CommandQueue> MakeQueue(ID3D12Device* device, D3D12_COMMAND_LIST_TYPE type)
{
    const D3D12_COMMAND_QUEUE_DESC desc{type, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
    ComPtr<ID3D12CommandQueue> made;
    EXPECT_EQ(device->CreateCommandQueue(&desc, IID_PPV_ARGS(&made)), S_OK);
    return made;
}

TEST_F(QueueTest, ThreeQueuesRunInTheOrderTheirFencesImpose)
{
    ComPtr<ID3D12CommandQueue> copyQueue = MakeQueue(device.Get(), D3D12_COMMAND_LIST_TYPE_COPY);
    ComPtr<ID3D12CommandQueue> computeQueue = MakeQueue(device.Get(), D3D12_COMMAND_LIST_TYPE_COMPUTE);
    ComPtr<ID3D12CommandAllocator> copyAllocator;
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_COPY, IID_PPV_ARGS(&copyAllocator)),
              S_OK);
    ComPtr<ID3D12GraphicsCommandList> copyList;
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_COPY, copyAllocator.Get(), nullptr,
                                        IID_PPV_ARGS(&copyList)),
              S_OK);
    ComPtr<ID3D12Fence> order;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&order)), S_OK);

    std::vector<std::uint32_t> words(256);
    std::iota(words.begin(), words.end(), 7u);
    ComPtr<ID3D12Resource> source = MakeUpload(words.data(), words.size() * 4);
    ComPtr<ID3D12Resource> middle =
        MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, words.size() * 4, D3D12_RESOURCE_STATE_COMMON);
    ComPtr<ID3D12Resource> target =
        MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, words.size() * 4, D3D12_RESOURCE_STATE_COMMON);

    copyList->CopyResource(middle.Get(), source.Get());
    ASSERT_EQ(copyList->Close(), S_OK);
    list->CopyResource(target.Get(), middle.Get());
    ASSERT_EQ(list->Close(), S_OK);

    // Everything waits on a value only the host gives, queued in the reverse of the order it must run.
    ID3D12CommandList* directLists[] = {list.Get()};
    ASSERT_EQ(queue->Wait(order.Get(), 3), S_OK);
    queue->ExecuteCommandLists(1, directLists);
    ASSERT_EQ(queue->Signal(order.Get(), 4), S_OK);
    ASSERT_EQ(computeQueue->Wait(order.Get(), 2), S_OK);
    ASSERT_EQ(computeQueue->Signal(order.Get(), 3), S_OK);
    ID3D12CommandList* copyLists[] = {copyList.Get()};
    ASSERT_EQ(copyQueue->Wait(order.Get(), 1), S_OK);
    copyQueue->ExecuteCommandLists(1, copyLists);
    ASSERT_EQ(copyQueue->Signal(order.Get(), 2), S_OK);

    EXPECT_EQ(order->GetCompletedValue(), 0u);
    ASSERT_EQ(order->Signal(1), S_OK);
    ASSERT_EQ(order->SetEventOnCompletion(4, event), S_OK);
    ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(order->GetCompletedValue(), 4u);

    ASSERT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    const std::vector<std::uint8_t> bytes = ReadBuffer(target.Get());
    ASSERT_EQ(bytes.size(), words.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), words.data(), bytes.size()), 0);
}

TEST_F(QueueTest, AnAllocatorWhoseListStillExecutesRefusesToReset)
{
    // The queue holds the list back until the host gives the value, so it is certain not to be done.
    ComPtr<ID3D12Fence> gate;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&gate)), S_OK);
    std::vector<std::uint32_t> words(64, 0x5eed5eedu);
    ComPtr<ID3D12Resource> source = MakeUpload(words.data(), words.size() * 4);
    ComPtr<ID3D12Resource> target =
        MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, words.size() * 4, D3D12_RESOURCE_STATE_COMMON);
    list->CopyResource(target.Get(), source.Get());
    ASSERT_EQ(list->Close(), S_OK);
    ASSERT_EQ(queue->Wait(gate.Get(), 1), S_OK);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);

    // Resetting now would recycle the commands and memory the GPU is about to read.
    EXPECT_EQ(allocator->Reset(), E_FAIL);

    ASSERT_EQ(gate->Signal(1), S_OK);
    WaitForQueue(queue.Get());
    EXPECT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    const std::vector<std::uint8_t> bytes = ReadBuffer(target.Get());
    ASSERT_EQ(bytes.size(), words.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), words.data(), bytes.size()), 0);
}

TEST_F(QueueTest, CompletedValuesOnlyGrow)
{
    ComPtr<ID3D12Fence> counter;
    ASSERT_EQ(device->CreateFence(5, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&counter)), S_OK);
    EXPECT_EQ(counter->GetCompletedValue(), 5u);
    ASSERT_EQ(counter->Signal(3), S_OK);
    EXPECT_EQ(counter->GetCompletedValue(), 5u);

    // A host thread raises the value step by step while this one samples it.
    std::thread raiser(
        [&counter]
        {
            for (UINT64 value = 6; value <= 200; ++value)
            {
                counter->Signal(value);
            }
        });
    UINT64 previous = 5;
    UINT64 seen = 0;
    while (seen < 200)
    {
        seen = counter->GetCompletedValue();
        ASSERT_GE(seen, previous);
        previous = seen;
    }
    raiser.join();
    ASSERT_EQ(queue->Signal(counter.Get(), 150), S_OK);
    WaitForQueue(queue.Get());
    EXPECT_EQ(counter->GetCompletedValue(), 200u);
}

TEST_F(QueueTest, SetEventOnCompletionWaitsForTheValue)
{
    ComPtr<ID3D12Fence> gate;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&gate)), S_OK);

    // Reached already: the event is set at once.
    ASSERT_EQ(gate->SetEventOnCompletion(0, event), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    // Not reached: the event stays unset until the GPU signals.
    ASSERT_EQ(gate->SetEventOnCompletion(1, event), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_EQ(queue->Wait(gate.Get(), 1), S_OK);
    ASSERT_EQ(queue->Signal(gate.Get(), 2), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    std::thread opener([&gate] { gate->Signal(1); });
    ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    opener.join();

    // A null event makes the call block until the value is there.
    ASSERT_EQ(gate->SetEventOnCompletion(2, nullptr), S_OK);
    EXPECT_GE(gate->GetCompletedValue(), 2u);
}

TEST_F(QueueTest, ReleasingAFenceWithAPendingEventIsSafe)
{
    ComPtr<ID3D12Fence> abandoned;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&abandoned)), S_OK);
    ASSERT_EQ(abandoned->SetEventOnCompletion(10, event), S_OK);
    abandoned.Reset();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST_F(QueueTest, PendingEventsOnSeveralFencesAndValuesEachFireWhenTheirValueIsReached)
{
    ComPtr<ID3D12Fence> first;
    ComPtr<ID3D12Fence> second;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&first)), S_OK);
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&second)), S_OK);

    // Added in an order that puts a higher value of the first fence before a lower one, and the second
    // fence behind both: the waiter has to watch all of them at once.
    const struct
    {
        ID3D12Fence* fence;
        UINT64 value;
    } waits[] = {{first.Get(), 3}, {first.Get(), 1}, {second.Get(), 5}, {first.Get(), 2}};
    std::vector<HANDLE> events;
    for (const auto& wait : waits)
    {
        events.push_back(CreateEvent(nullptr, TRUE, FALSE, nullptr));
        ASSERT_NE(events.back(), nullptr);
        ASSERT_EQ(wait.fence->SetEventOnCompletion(wait.value, events.back()), S_OK);
    }
    const auto isSet = [&events](size_t index)
    { return WaitForSingleObject(events[index], 0) == WAIT_OBJECT_0; };

    // Each signal releases exactly the events whose value it reaches; the others stay unset.
    const struct
    {
        ID3D12Fence* fence;
        UINT64 value;
        std::vector<bool> set;
    } steps[] = {
        {second.Get(), 5, {false, false, true, false}},
        {first.Get(), 1, {false, true, true, false}},
        {first.Get(), 3, {true, true, true, true}},
    };
    for (const auto& step : steps)
    {
        ASSERT_EQ(step.fence->Signal(step.value), S_OK);
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (step.set[i])
            {
                EXPECT_EQ(WaitForSingleObject(events[i], INFINITE), WAIT_OBJECT_0)
                    << "event " << i << " after signalling " << step.value;
            }
        }
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(isSet(i), step.set[i]) << "event " << i << " after signalling " << step.value;
    }
    for (HANDLE handle : events)
        CloseHandle(handle);
}

} // namespace
