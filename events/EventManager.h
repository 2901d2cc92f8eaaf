#pragma once

#include "events/IEventManager.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class EventManager : public IEventManager
{
public:
    // With makeGlobal the new manager becomes the global one (see IEventManager::MakeGlobal).
    EventManager(std::string name, bool makeGlobal);
    ~EventManager() override;

    bool AddListener(const EventListenerDelegate& delegate, EventType type) override;
    bool RemoveListener(const EventListenerDelegate& delegate, EventType type) override;
    bool TriggerEvent(const IEventDataPtr& event) override;
    bool QueueEvent(const IEventDataPtr& event) override;
    bool Update() override;
    bool AbortEvent(EventType type, bool allOfType = false) override;
    bool QueueEventThreadSafe(const IEventDataPtr& event) override;
    void Clear() override;

    const std::string& GetName() const { return name; }

private:
    // The delegates of one type in subscription order. A dispatch walks this live list by position, so a
    // removal while any dispatch of the list runs only marks the slot; the slots are compacted once the
    // outermost dispatch of the list has finished.
    struct ListenerList
    {
        struct Slot
        {
            EventListenerDelegate delegate;
            bool removed = false;
        };
        std::vector<Slot> slots;
        int dispatchDepth = 0;
        bool hasRemoved = false;
    };

    void Dispatch(ListenerList& list, const IEventDataPtr& event);

    // An entry, once created for a type, stays for the manager's life, even with no delegates left:
    // QueueEvent accepts a type exactly when it has an entry. Map nodes never move, so a dispatch may hold
    // on to its list while listeners subscribe to new types.
    std::unordered_map<EventType, ListenerList> listeners;
    std::deque<IEventDataPtr> queue;
    std::deque<IEventDataPtr> realtimeQueue;
    std::mutex realtimeMutex;
    // Raised by Clear so that an Update in progress stops dispatching what was taken before.
    uint64_t clearCount = 0;
    // Dispatches running on any list. A Clear during one leaves the entries in place until the outermost
    // dispatch has finished, then drops those that are still empty.
    int dispatchDepth = 0;
    bool dropEmptyEntries = false;
    std::string name;
};
