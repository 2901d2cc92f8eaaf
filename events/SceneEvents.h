#pragma once

#include "events/EventBase.h"
#include "events/Types.h"

#include <memory>
#include <string>
#include <tuple>

class SceneNode;

// The payload of the three scene-component events. The node is held weakly: an event waiting in the queue
// does not keep a destroyed component's node alive. Its constructor is theirs.
class SceneComponentEventData : public BaseEventData
{
public:
    explicit SceneComponentEventData(ActorId actorId = kInvalidActorId, ComponentId componentId = 0,
                                     std::weak_ptr<SceneNode> sceneNode = {});

    ActorId GetActorId() const { return actorId; }
    ComponentId GetComponentId() const { return componentId; }
    const std::weak_ptr<SceneNode>& GetSceneNode() const { return sceneNode; }

protected:
    auto Payload() const { return std::tuple(actorId, componentId, sceneNode); }

private:
    ActorId actorId;
    ComponentId componentId;
    std::weak_ptr<SceneNode> sceneNode;
};

class EvtData_New_Scene_Component : public EventBase<EvtData_New_Scene_Component, 0x34790278,
                                                     "EvtData_New_Scene_Component", SceneComponentEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_Modified_Scene_Component
    : public EventBase<EvtData_Modified_Scene_Component, 0x25BD57D2, "EvtData_Modified_Scene_Component",
                       SceneComponentEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_Destroy_Scene_Component
    : public EventBase<EvtData_Destroy_Scene_Component, 0xD7A57113, "EvtData_Destroy_Scene_Component",
                       SceneComponentEventData>
{
public:
    using EventBase::EventBase;
};
