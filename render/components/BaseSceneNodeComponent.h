#pragma once

#include "actors/ActorComponent.h"
#include "events/Types.h"

#include <cstdint>
#include <memory>

class SceneNode;

// Connects an actor to the scene graph: a base node that follows the actor's TransformComponent, with the
// concrete class's own node under it. The node is announced from PostInit (queued), every tick that copies
// a new transform is announced at once, and the concrete destructors announce the end (queued).
class BaseSceneNodeComponent : public ActorComponent
{
public:
    // Registers EvtData_New_Scene_Component in the event type registry, once per process.
    void RegisterEventTypes() override;
    ~BaseSceneNodeComponent() override;
    // A fresh base node named "NoName", then the concrete class's parameters and node. Running it again
    // (an override) replaces both nodes; nothing announces the replacement.
    bool Init(pugi::xml_node element) override;
    // Names the base node after the actor, places it at the actor's transform, attaches the own node and
    // queues EvtData_New_Scene_Component.
    void PostInit() override;
    // Copies a transform written since the last copy (with the scale) and triggers
    // EvtData_Modified_Scene_Component, then OnTick. An actor without a transform only gets OnTick.
    void Update(const GameTimerDelta& delta) override;
    pugi::xml_node ToXmlElement() override { return {}; }

    virtual std::shared_ptr<SceneNode> GetSceneNode() const { return baseNode; }

protected:
    // Reads the class's parameters and creates its own node; false fails the actor's creation.
    virtual bool InitDerived(pugi::xml_node element) = 0;
    // Makes the own node a child of the base node.
    virtual void AttachNode() = 0;
    // Marks the own node changed when this Update copied a new transform.
    virtual void OnTick(const GameTimerDelta& delta) = 0;

    bool IsModified() const { return modified; }
    // Queues EvtData_Destroy_Scene_Component. Each concrete destructor calls it: the component id comes from
    // the concrete class, which the base destructor can no longer reach.
    void QueueDestroyEvent() const;
    // The owner's id. While an actor is being destroyed its weak references no longer lead to it, so its
    // components' destructors get the id seen at PostInit or the latest Update.
    ActorId GetOwnerId() const;

private:
    bool modified = false;
    std::shared_ptr<SceneNode> baseNode;
    uint32_t lastChangeCount = 0;
    ActorId lastOwnerId = kInvalidActorId;
};
