#pragma once

#include "events/EventData.h"
#include "events/Types.h"

#include <memory>
#include <string>

class SceneNode;

// The payload of the three scene-component events. The node is held weakly: an event waiting in the queue
// does not keep a destroyed component's node alive.
class SceneComponentEventData : public BaseEventData
{
public:
    SceneComponentEventData(ActorId actorId, ComponentId componentId, std::weak_ptr<SceneNode> sceneNode);

    ActorId GetActorId() const { return m_actorId; }
    ComponentId GetComponentId() const { return m_componentId; }
    const std::weak_ptr<SceneNode>& GetSceneNode() const { return m_sceneNode; }

private:
    ActorId m_actorId;
    ComponentId m_componentId;
    std::weak_ptr<SceneNode> m_sceneNode;
};

class EvtData_New_Scene_Component : public SceneComponentEventData
{
public:
    static constexpr EventType sk_EventType = 0x34790278;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_New_Scene_Component(ActorId actorId = INVALID_ACTOR_ID, ComponentId componentId = 0,
                                         std::weak_ptr<SceneNode> sceneNode = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Modified_Scene_Component : public SceneComponentEventData
{
public:
    static constexpr EventType sk_EventType = 0x25BD57D2;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Modified_Scene_Component(ActorId actorId = INVALID_ACTOR_ID, ComponentId componentId = 0,
                                              std::weak_ptr<SceneNode> sceneNode = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Destroy_Scene_Component : public SceneComponentEventData
{
public:
    static constexpr EventType sk_EventType = 0xD7A57113;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Destroy_Scene_Component(ActorId actorId = INVALID_ACTOR_ID, ComponentId componentId = 0,
                                             std::weak_ptr<SceneNode> sceneNode = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};
