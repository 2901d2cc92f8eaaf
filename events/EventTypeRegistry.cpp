/*
 * Maps type ids to creators and names in two tables behind one mutex. Registration fills both
 * under a single lock, lookups copy their result out before unlocking, and event creation builds
 * on the creator lookup.
 */
#include "events/EventTypeRegistry.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct EventTypeRegistry
{
    std::mutex mutex;
    std::unordered_map<EventType, EventCreator> creators;
    std::unordered_map<EventType, std::string> names;
};

// Built on first use, so registrations from other translation units' static initialisers find it ready.
EventTypeRegistry& Registry()
{
    static EventTypeRegistry registry;
    return registry;
}
} // namespace

void RegisterEventType(EventType type, EventCreator creator, const std::string& name)
{
    if (creator == nullptr)
    {
        return;
    }
    EventTypeRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    // The first registration wins: a repeated id inserts nothing, so the name is skipped too and
    // stays paired with its creator.
    if (registry.creators.try_emplace(type, creator).second)
    {
        registry.names[type] = name;
    }
}

EventCreator FindEventCreator(EventType type)
{
    EventTypeRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.creators.find(type);
    return it != registry.creators.end() ? it->second : nullptr;
}

std::string FindEventTypeName(EventType type)
{
    EventTypeRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.names.find(type);
    return it != registry.names.end() ? it->second : std::string();
}

IEventDataPtr CreateRegisteredEvent(EventType type)
{
    const EventCreator creator = FindEventCreator(type);
    // The lookup has already released the lock, so a creator may use the registry itself without
    // deadlocking on the non-recursive mutex.
    return creator != nullptr ? creator() : nullptr;
}
