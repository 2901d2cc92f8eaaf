/*
 * Keeps an actor's base node in step with its transform and tells the event manager about it. Init
 * makes the node, PostInit places and announces it, and Update copies the transform again once its
 * change count has moved on. The concrete class hooks in through InitDerived, AttachNode and
 * OnTick, which run inside those three calls in that order.
 */
#include "render/components/BaseSceneNodeComponent.h"

#include "actors/Actor.h"
#include "actors/TransformComponent.h"
#include "events/EventTypeRegistry.h"
#include "events/IEventManager.h"
#include "events/SceneEvents.h"
#include "scene/SceneNode.h"

void BaseSceneNodeComponent::RegisterEventTypes()
{
    static bool registered = false;
    if (!registered)
    {
        RegisterEventType<EvtData_New_Scene_Component>();
        registered = true;
    }
}

BaseSceneNodeComponent::~BaseSceneNodeComponent() = default;

bool BaseSceneNodeComponent::Init(pugi::xml_node element)
{
    RegisterEventTypes();
    baseNode = std::make_shared<SceneNode>("NoName");
    return InitDerived(element);
}

void BaseSceneNodeComponent::PostInit()
{
    if (const std::shared_ptr<Actor> owner = GetOwner().lock())
    {
        lastOwnerId = owner->GetId();
        baseNode->SetName(owner->GetName());
        if (const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(*owner))
        {
            // The scale and lastChangeCount are left alone here, so the first Update copies again,
            // scale included, if the transform's count is already above 0.
            baseNode->SetTransform(transform->GetTransform());
        }
    }
    // Attaching comes before queuing, so whoever receives the event finds the own node already
    // under the base node.
    AttachNode();
    if (IEventManager* events = IEventManager::Get())
    {
        events->QueueEvent(
            std::make_shared<EvtData_New_Scene_Component>(GetOwnerId(), GetComponentId(), baseNode));
    }
}

void BaseSceneNodeComponent::Update(const GameTimerDelta& delta)
{
    // Cleared on entry, so OnTick sees true only in the Update that copied a transform.
    modified = false;
    const std::shared_ptr<Actor> owner = GetOwner().lock();
    if (owner)
    {
        lastOwnerId = owner->GetId();
    }
    const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(owner);
    // Several writes between two ticks cost one copy: with a stored count of 1 and a transform at
    // 3, this runs once and stores 3.
    if (transform && transform->GetChangeCount() > lastChangeCount)
    {
        baseNode->SetTransform(transform->GetTransform());
        baseNode->SetScale(transform->GetScale());
        baseNode->UpdateWorldScaleAndBounds();
        lastChangeCount = transform->GetChangeCount();
        modified = true;
        if (IEventManager* events = IEventManager::Get())
        {
            events->TriggerEvent(
                std::make_shared<EvtData_Modified_Scene_Component>(GetOwnerId(), GetComponentId(), baseNode));
        }
    }
    OnTick(delta);
}

void BaseSceneNodeComponent::QueueDestroyEvent() const
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->QueueEvent(
            std::make_shared<EvtData_Destroy_Scene_Component>(GetOwnerId(), GetComponentId(), baseNode));
    }
}

ActorId BaseSceneNodeComponent::GetOwnerId() const
{
    if (const std::shared_ptr<Actor> owner = GetOwner().lock())
    {
        return owner->GetId();
    }
    return lastOwnerId;
}
