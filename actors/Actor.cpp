/*
 * Files components under the id each one reports and hands them out as weak references, so a
 * caller must lock one before use and gets an empty one when nothing is filed. Lookup by name
 * hashes the name and takes the same path.
 */
#include "actors/Actor.h"

#include "events/ActorEvents.h"
#include "events/EventTypeRegistry.h"
#include "events/IEventManager.h"

Actor::Actor(ActorId id) : id(id) {}

Actor::~Actor()
{
    if (IEventManager* events = IEventManager::Get())
    {
        // The event carries only the id, because the actor is gone by the time the queue is
        // handled.
        events->QueueEvent(std::make_shared<EvtData_Destroy_Actor>(id));
    }
    components.clear();
}

void Actor::RegisterEventTypes()
{
    static bool registered = false;
    if (!registered)
    {
        RegisterEventType<EvtData_New_Actor>();
        registered = true;
    }
}

void Actor::AddComponent(const std::shared_ptr<ActorComponent>& component)
{
    if (!component)
    {
        return;
    }
    components.try_emplace(component->GetComponentId(), component);
}

std::weak_ptr<ActorComponent> Actor::GetComponent(ComponentId componentId) const
{
    const auto found = components.find(componentId);
    if (found == components.end())
    {
        return {};
    }
    return found->second;
}

std::weak_ptr<ActorComponent> Actor::GetComponent(std::string_view componentName) const
{
    return GetComponent(ComponentIdFromName(componentName));
}
