#include "events/EventManager.h"

#include <algorithm>
#include <utility>

EventManager::EventManager(std::string name, bool makeGlobal) : name(std::move(name))
{
    if (makeGlobal)
    {
        MakeGlobal(this);
    }
}

EventManager::~EventManager() = default;

bool EventManager::AddListener(const EventListenerDelegate& delegate, EventType type)
{
    ListenerList& list = listeners[type];
    if (!delegate.IsBound())
    {
        return false;
    }
    const bool present = std::any_of(list.slots.begin(), list.slots.end(),
                                     [&](const ListenerList::Slot& slot)
                                     { return !slot.removed && slot.delegate == delegate; });
    if (present)
    {
        return false;
    }
    list.slots.push_back({delegate});
    return true;
}

bool EventManager::RemoveListener(const EventListenerDelegate& delegate, EventType type)
{
    const auto entry = listeners.find(type);
    if (entry == listeners.end())
    {
        return false;
    }
    ListenerList& list = entry->second;
    const auto slot =
        std::find_if(list.slots.begin(), list.slots.end(),
                     [&](const ListenerList::Slot& s) { return !s.removed && s.delegate == delegate; });
    if (slot == list.slots.end())
    {
        return false;
    }
    if (list.dispatchDepth > 0)
    {
        slot->removed = true;
        list.hasRemoved = true;
    }
    else
    {
        list.slots.erase(slot);
    }
    return true;
}

// Dispatch rule: the live list is walked by position, up to the length it had when this dispatch started.
// - A delegate removed before its turn (by itself, another listener, or the destructor of its object) is
//   not called; its slot is only marked, so positions stay valid for this and any outer dispatch.
// - A delegate added during the dispatch is appended behind that length and first called by the next one.
// - A listener may trigger events re-entrantly, the same type included; each nested dispatch follows the
//   same rule on the same list.
// The delegate is copied before the call, so nothing of the list is touched while the listener runs.
void EventManager::Dispatch(ListenerList& list, const IEventDataPtr& event)
{
    struct DepthGuard
    {
        EventManager& manager;
        ListenerList& list;
        DepthGuard(EventManager& m, ListenerList& l) : manager(m), list(l)
        {
            ++list.dispatchDepth;
            ++manager.dispatchDepth;
        }
        ~DepthGuard()
        {
            if (--list.dispatchDepth == 0 && list.hasRemoved)
            {
                std::erase_if(list.slots, [](const ListenerList::Slot& slot) { return slot.removed; });
                list.hasRemoved = false;
            }
            if (--manager.dispatchDepth == 0 && manager.dropEmptyEntries)
            {
                manager.dropEmptyEntries = false;
                std::erase_if(manager.listeners,
                              [](const auto& entry) { return entry.second.slots.empty(); });
            }
        }
    } guard(*this, list);

    const size_t count = list.slots.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (list.slots[i].removed)
        {
            continue;
        }
        const EventListenerDelegate delegate = list.slots[i].delegate;
        delegate(event);
    }
}

bool EventManager::TriggerEvent(const IEventDataPtr& event)
{
    if (!event)
    {
        return false;
    }
    const auto entry = listeners.find(event->GetEventType());
    if (entry == listeners.end())
    {
        return false;
    }
    ListenerList& list = entry->second;
    const bool hasListener = std::any_of(list.slots.begin(), list.slots.end(),
                                         [](const ListenerList::Slot& s) { return !s.removed; });
    if (!hasListener)
    {
        return false;
    }
    // The caller's reference may be the only one and a listener may drop it; the dispatch keeps its own.
    const IEventDataPtr keepAlive = event;
    Dispatch(list, keepAlive);
    return true;
}

bool EventManager::QueueEvent(const IEventDataPtr& event)
{
    if (!event || !listeners.contains(event->GetEventType()))
    {
        return false;
    }
    queue.push_back(event);
    return true;
}

bool EventManager::QueueEventThreadSafe(const IEventDataPtr& event)
{
    if (!event)
    {
        return false;
    }
    const std::lock_guard lock(realtimeMutex);
    realtimeQueue.push_back(event);
    return true;
}

bool EventManager::Update()
{
    // The lock is held only to take the real-time events out, never while QueueEvent or a listener runs.
    std::deque<IEventDataPtr> realtime;
    {
        const std::lock_guard lock(realtimeMutex);
        realtime.swap(realtimeQueue);
    }
    for (const IEventDataPtr& event : realtime)
    {
        QueueEvent(event);
    }

    // The batch is taken out of the queue before any listener runs: events queued by listeners land in the
    // emptied queue and wait for the next Update, and neither a re-entrant Update nor AbortEvent can pull
    // events from under this loop.
    std::deque<IEventDataPtr> batch;
    batch.swap(queue);
    const uint64_t clearCountAtStart = clearCount;
    while (!batch.empty() && clearCountAtStart == clearCount)
    {
        const IEventDataPtr event = std::move(batch.front());
        batch.pop_front();
        const auto entry = listeners.find(event->GetEventType());
        if (entry != listeners.end())
        {
            Dispatch(entry->second, event);
        }
    }
    return true;
}

bool EventManager::AbortEvent(EventType type, bool allOfType)
{
    if (!listeners.contains(type))
    {
        return false;
    }
    bool removed = false;
    for (auto it = queue.begin(); it != queue.end();)
    {
        if ((*it)->GetEventType() != type)
        {
            ++it;
            continue;
        }
        it = queue.erase(it);
        removed = true;
        if (!allOfType)
        {
            break;
        }
    }
    return removed;
}

void EventManager::Clear()
{
    ++clearCount;
    if (dispatchDepth > 0)
    {
        // A running dispatch holds its list and positions in it: the entries stay for now, and the delegates
        // of lists being walked are only marked removed.
        for (auto& [type, list] : listeners)
        {
            if (list.dispatchDepth == 0)
            {
                list.slots.clear();
                continue;
            }
            for (ListenerList::Slot& slot : list.slots)
            {
                slot.removed = true;
            }
            list.hasRemoved = !list.slots.empty();
        }
        dropEmptyEntries = true;
    }
    else
    {
        listeners.clear();
    }
    // Taken out first: destroying an event may run code that queues again.
    std::deque<IEventDataPtr> queued;
    queued.swap(queue);
    std::deque<IEventDataPtr> realtime;
    {
        const std::lock_guard lock(realtimeMutex);
        realtime.swap(realtimeQueue);
    }
}
