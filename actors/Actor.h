#pragma once

#include "actors/ActorComponent.h"
#include "actors/ComponentId.h"
#include "events/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// One object of the simulated world: an id, three texts and at most one component per component class.
class Actor final
{
public:
    using ComponentsMap = std::unordered_map<ComponentId, std::shared_ptr<ActorComponent>>;

    explicit Actor(ActorId id);
    // Queues EvtData_Destroy_Actor before the components go, so listeners hear of the actor first.
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Registers EvtData_New_Actor in the event type registry, once per process.
    virtual void RegisterEventTypes();

    ActorId GetId() const { return id; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }
    const std::string& GetType() const { return type; }
    void SetType(const std::string& newType) { type = newType; }
    const std::string& GetResource() const { return resource; }
    void SetResource(const std::string& newResource) { resource = newResource; }

    // Keeps the first component filed under an id: a second one with the same id is not stored.
    void AddComponent(const std::shared_ptr<ActorComponent>& component);
    std::weak_ptr<ActorComponent> GetComponent(ComponentId componentId) const;
    std::weak_ptr<ActorComponent> GetComponent(std::string_view componentName) const;
    const ComponentsMap& GetComponentsMap() const { return components; }
    // Releases every component; the engine logic does this when it destroys the actor.
    void ClearComponents() { components.clear(); }

private:
    std::string resource = "Unknown";
    const ActorId id;
    std::string type = "Unknown";
    std::string name;
    ComponentsMap components;
};

// The component of class T on the actor, or empty. A component filed under a class's name is always of that
// class (only the factory files components, always under their own name), so no run-time type check is made.
template <class T> std::shared_ptr<T> LockComponent(const Actor& actor)
{
    return std::static_pointer_cast<T>(actor.GetComponent(T::kId).lock());
}

template <class T> std::shared_ptr<T> LockComponent(const std::shared_ptr<Actor>& actor)
{
    if (!actor)
    {
        return nullptr;
    }
    return LockComponent<T>(*actor);
}
