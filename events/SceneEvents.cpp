#include "events/SceneEvents.h"

#include <utility>

SceneComponentEventData::SceneComponentEventData(ActorId actorId, ComponentId componentId,
                                                 std::weak_ptr<SceneNode> sceneNode)
    : m_actorId(actorId), m_componentId(componentId), m_sceneNode(std::move(sceneNode))
{
}

// EvtData_New_Scene_Component

const std::string& EvtData_New_Scene_Component::StaticName()
{
    static const std::string name = "EvtData_New_Scene_Component";
    return name;
}

IEventDataPtr EvtData_New_Scene_Component::Create()
{
    return std::make_shared<EvtData_New_Scene_Component>();
}

EvtData_New_Scene_Component::EvtData_New_Scene_Component(ActorId actorId, ComponentId componentId,
                                                         std::weak_ptr<SceneNode> sceneNode)
    : SceneComponentEventData(actorId, componentId, std::move(sceneNode))
{
}

IEventDataPtr EvtData_New_Scene_Component::Copy() const
{
    return std::make_shared<EvtData_New_Scene_Component>(GetActorId(), GetComponentId(), GetSceneNode());
}

// EvtData_Modified_Scene_Component

const std::string& EvtData_Modified_Scene_Component::StaticName()
{
    static const std::string name = "EvtData_Modified_Scene_Component";
    return name;
}

IEventDataPtr EvtData_Modified_Scene_Component::Create()
{
    return std::make_shared<EvtData_Modified_Scene_Component>();
}

EvtData_Modified_Scene_Component::EvtData_Modified_Scene_Component(ActorId actorId, ComponentId componentId,
                                                                   std::weak_ptr<SceneNode> sceneNode)
    : SceneComponentEventData(actorId, componentId, std::move(sceneNode))
{
}

IEventDataPtr EvtData_Modified_Scene_Component::Copy() const
{
    return std::make_shared<EvtData_Modified_Scene_Component>(GetActorId(), GetComponentId(), GetSceneNode());
}

// EvtData_Destroy_Scene_Component

const std::string& EvtData_Destroy_Scene_Component::StaticName()
{
    static const std::string name = "EvtData_Destroy_Scene_Component";
    return name;
}

IEventDataPtr EvtData_Destroy_Scene_Component::Create()
{
    return std::make_shared<EvtData_Destroy_Scene_Component>();
}

EvtData_Destroy_Scene_Component::EvtData_Destroy_Scene_Component(ActorId actorId, ComponentId componentId,
                                                                 std::weak_ptr<SceneNode> sceneNode)
    : SceneComponentEventData(actorId, componentId, std::move(sceneNode))
{
}

IEventDataPtr EvtData_Destroy_Scene_Component::Copy() const
{
    return std::make_shared<EvtData_Destroy_Scene_Component>(GetActorId(), GetComponentId(), GetSceneNode());
}
