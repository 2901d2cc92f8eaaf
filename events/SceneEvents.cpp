/*
 * Builds the scene-component payload; moving the weak pointer leaves the node's ownership
 * untouched.
 */
#include "events/SceneEvents.h"

#include <utility>

SceneComponentEventData::SceneComponentEventData(ActorId actorId, ComponentId componentId,
                                                 std::weak_ptr<SceneNode> sceneNode)
    : actorId(actorId), componentId(componentId), sceneNode(std::move(sceneNode))
{
}
