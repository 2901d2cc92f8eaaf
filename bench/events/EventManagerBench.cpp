#include "events/ActorEvents.h"
#include "events/EventManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class CountingListener
{
public:
    void OnEvent(IEventDataPtr event)
    {
        sum += static_cast<const EvtData_Destroy_Actor&>(*event).GetActorId();
    }
    uint64_t Sum() const { return sum; }

private:
    uint64_t sum = 0;
};

constexpr EventType kType = EvtData_Destroy_Actor::kEventType;

// One TriggerEvent reaching N listeners; items are listener calls.
void BM_TriggerEvent(benchmark::State& state)
{
    const auto listenerCount = static_cast<size_t>(state.range(0));
    EventManager manager("Bench Event Mgr", false);
    std::vector<CountingListener> listeners(listenerCount);
    for (CountingListener& listener : listeners)
    {
        manager.AddListener(MakeDelegate(&listener, &CountingListener::OnEvent), kType);
    }
    const IEventDataPtr event = std::make_shared<EvtData_Destroy_Actor>(1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.TriggerEvent(event));
    }
    benchmark::DoNotOptimize(listeners.front().Sum());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * listenerCount));
}
BENCHMARK(BM_TriggerEvent)->Arg(1)->Arg(8)->Arg(64);

// N QueueEvent calls followed by one Update to a single listener; items are events. The events are made
// before the timed part so that only queuing and dispatch are measured.
void BM_QueueAndUpdate(benchmark::State& state)
{
    const auto eventCount = static_cast<size_t>(state.range(0));
    EventManager manager("Bench Event Mgr", false);
    CountingListener listener;
    manager.AddListener(MakeDelegate(&listener, &CountingListener::OnEvent), kType);
    std::vector<IEventDataPtr> events;
    for (size_t i = 0; i < eventCount; ++i)
    {
        events.push_back(std::make_shared<EvtData_Destroy_Actor>(static_cast<ActorId>(i)));
    }
    for (auto _ : state)
    {
        for (const IEventDataPtr& event : events)
        {
            manager.QueueEvent(event);
        }
        manager.Update();
    }
    benchmark::DoNotOptimize(listener.Sum());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * eventCount));
}
BENCHMARK(BM_QueueAndUpdate)->Arg(100)->Arg(10000);

// The same through the real-time queue: every event pushed under the mutex, then moved in by Update.
void BM_QueueThreadSafeAndUpdate(benchmark::State& state)
{
    const auto eventCount = static_cast<size_t>(state.range(0));
    EventManager manager("Bench Event Mgr", false);
    CountingListener listener;
    manager.AddListener(MakeDelegate(&listener, &CountingListener::OnEvent), kType);
    std::vector<IEventDataPtr> events;
    for (size_t i = 0; i < eventCount; ++i)
    {
        events.push_back(std::make_shared<EvtData_Destroy_Actor>(static_cast<ActorId>(i)));
    }
    for (auto _ : state)
    {
        for (const IEventDataPtr& event : events)
        {
            manager.QueueEventThreadSafe(event);
        }
        manager.Update();
    }
    benchmark::DoNotOptimize(listener.Sum());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * eventCount));
}
BENCHMARK(BM_QueueThreadSafeAndUpdate)->Arg(10000);
} // namespace
