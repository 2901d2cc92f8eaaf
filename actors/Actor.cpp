#include "actors/Actor.h"

#include "events/ActorEvents.h"
#include "events/EventTypeRegistry.h"
#include "events/IEventManager.h"

Actor::Actor(ActorId id) : m_id(id) {}

Actor::~Actor()
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->QueueEvent(std::make_shared<EvtData_Destroy_Actor>(m_id));
    }
    m_components.clear();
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
    m_components.try_emplace(component->GetComponentId(), component);
}

std::weak_ptr<ActorComponent> Actor::GetComponent(ComponentId componentId) const
{
    const auto found = m_components.find(componentId);
    if (found == m_components.end())
    {
        return {};
    }
    return found->second;
}

std::weak_ptr<ActorComponent> Actor::GetComponent(std::string_view componentName) const
{
    return GetComponent(ComponentIdFromName(componentName));
}
