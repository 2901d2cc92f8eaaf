#include "events/SceneEvents.h"

#include <utility>

SceneComponentEventData::SceneComponentEventData(ActorId actorId, ComponentId componentId,
                                                 std::weak_ptr<SceneNode> sceneNode)
    : m_actorId(actorId), m_componentId(componentId), m_sceneNode(std::move(sceneNode))
{
}
