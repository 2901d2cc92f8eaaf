#pragma once

#include "actors/ComponentId.h"
#include "events/GameTimerDelta.h"

#include <pugixml.hpp>

#include <memory>
#include <string>

class Actor;

// Base of every component. A component holds only a weak reference to its actor, so actor and components
// never keep each other alive.
class ActorComponent
{
public:
    ActorComponent() = default;
    ActorComponent(const ActorComponent&) = delete;
    ActorComponent& operator=(const ActorComponent&) = delete;

    virtual void RegisterEventTypes() = 0;
    virtual ~ActorComponent() = default;
    // Reads the component's parameters from its element; false makes the actor's creation fail. Runs before
    // SetOwner, so it must not use the owner.
    virtual bool Init(pugi::xml_node element) = 0;
    virtual void PostInit() {}
    virtual void Update(const GameTimerDelta& delta) { (void)delta; }
    virtual void OnChanged() {}
    virtual pugi::xml_node ToXmlElement() = 0;
    // Appends to parent the element Init reads, named after the class, with the component's current values,
    // so that Init on it gives another component these values. Returns the new element.
    virtual pugi::xml_node WriteXmlElement(pugi::xml_node parent) const = 0;
    // The full 64-bit hash of the class name, cut to the 32-bit id the actor files it under.
    virtual ComponentId GetComponentId() const
    {
        return static_cast<ComponentId>(ComponentHashFromName(GetName()));
    }
    virtual const std::string& GetName() const = 0;

    void SetOwner(const std::shared_ptr<Actor>& newOwner) { owner = newOwner; }
    std::weak_ptr<Actor> GetOwner() const { return owner; }

private:
    std::weak_ptr<Actor> owner;
};
