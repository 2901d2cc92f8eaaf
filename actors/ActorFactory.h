#pragma once

#include "actors/Actor.h"
#include "events/Types.h"
#include "math/Matrix.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// Returns a new, default-constructed component of one class.
using ComponentCreator = std::function<std::unique_ptr<ActorComponent>()>;

// Builds actors from actor XML files, applies the world file's per-instance override elements and hands
// out actor ids. The engine logic owns one.
class ActorFactory
{
public:
    ActorFactory();
    ActorFactory(const ActorFactory&) = delete;
    ActorFactory& operator=(const ActorFactory&) = delete;
    virtual ~ActorFactory() = default;

    // Empty on any failure: a missing, unreadable or malformed file (or not a file), no Actor element, a
    // component element no class is registered under, or a component whose Init fails. An actorId of 0 takes
    // the next id, which stays used up even when the creation fails. Only the fourth row of initialTransform
    // is used.
    std::shared_ptr<Actor> CreateActor(const std::string& resource, pugi::xml_node overrides,
                                       const Mat4* initialTransform, ActorId actorId);
    virtual std::shared_ptr<ActorComponent> CreateComponent(pugi::xml_node node);
    // Renames the actor from the override's name attribute; each child element re-initialises the component
    // of that name (then OnChanged) or adds a new one.
    void ModifyActor(const std::shared_ptr<Actor>& actor, pugi::xml_node overrides);
    // False, and nothing changes, when a class is already registered under the name's id.
    bool RegisterComponent(const std::string& name, ComponentCreator creator);

    ActorId GetLastActorId() const { return lastActorId; }
    // Why the latest CreateActor gave an empty result (the parser's reason, or the element it could not make
    // a component of); empty after a success.
    const std::string& GetCreateError() const { return createError; }

private:
    std::shared_ptr<Actor> Fail(std::string reason);
    // Why the actor element's child made no component.
    std::string DescribeComponentFailure(pugi::xml_node child) const;

    ActorId lastActorId = 0;
    std::string createError;
    std::unordered_map<ComponentId, ComponentCreator> componentCreators;
    std::unordered_map<ComponentId, std::string> componentNames;
};
