/*
 * Checks how an actor stores, finds and releases its components. The actor shares ownership of
 * them, while a component refers back to its actor only weakly, so the two do not keep each other
 * alive. For the destruction test, an event manager and a component write into one common log,
 * which makes the order of the destroy event and the component's release visible.
 */
#include "actors/Actor.h"
#include "actors/EnemyComponent.h"
#include "actors/TransformComponent.h"
#include "events/ActorEvents.h"
#include "events/EventManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Writes the order of queued events and released components into one log.
class RecordingEventManager : public EventManager
{
public:
    explicit RecordingEventManager(std::vector<std::string>& log) : EventManager("Test", true), log(log) {}

    // Logs at the moment of queueing, not of delivery, and then passes the event on so that Update
    // can still deliver it.
    bool QueueEvent(const IEventDataPtr& event) override
    {
        if (event->GetEventType() == EvtData_Destroy_Actor::kEventType)
        {
            const auto destroy = std::static_pointer_cast<EvtData_Destroy_Actor>(event);
            log.push_back("destroy " + std::to_string(destroy->GetActorId()));
        }
        return EventManager::QueueEvent(event);
    }

private:
    // A reference, so the log has to be declared before the manager and outlive it.
    std::vector<std::string>& log;
};

class LoggingComponent : public TransformComponent
{
public:
    explicit LoggingComponent(std::vector<std::string>& log) : log(log) {}
    // Runs when the last shared pointer goes, so the log line marks the real release and not just
    // the removal from a map.
    ~LoggingComponent() override { log.push_back("component released"); }

private:
    std::vector<std::string>& log;
};

class Listener
{
public:
    void OnEvent(IEventDataPtr event) { events.push_back(event); }
    std::vector<IEventDataPtr> events;
};

TEST(ActorTest, StartsWithUnknownTextsAndNoComponents)
{
    const Actor actor(7);
    EXPECT_EQ(actor.GetId(), 7u);
    EXPECT_EQ(actor.GetType(), "Unknown");
    EXPECT_EQ(actor.GetResource(), "Unknown");
    EXPECT_EQ(actor.GetName(), "");
    EXPECT_TRUE(actor.GetComponentsMap().empty());
}

TEST(ActorTest, SecondComponentOfAClassIsNotStored)
{
    Actor actor(1);
    auto first = std::make_shared<TransformComponent>();
    auto second = std::make_shared<TransformComponent>();
    actor.AddComponent(first);
    actor.AddComponent(second);
    EXPECT_EQ(actor.GetComponentsMap().size(), 1u);
    EXPECT_EQ(actor.GetComponent(TransformComponent::kId).lock(), first);
    // A count of 1 means the actor kept no reference to the rejected component.
    EXPECT_EQ(second.use_count(), 1);
}

TEST(ActorTest, AbsentComponentIsEmptyByIdAndByName)
{
    Actor actor(1);
    actor.AddComponent(std::make_shared<TransformComponent>());
    EXPECT_TRUE(actor.GetComponent(EnemyComponent::kId).expired());
    EXPECT_TRUE(actor.GetComponent("EnemyComponent").expired());
    EXPECT_FALSE(actor.GetComponent("TransformComponent").expired());
    EXPECT_EQ(LockComponent<EnemyComponent>(actor), nullptr);
    EXPECT_NE(LockComponent<TransformComponent>(actor), nullptr);
}

TEST(ActorTest, ComponentHeldElsewhereOutlivesItsActorWithAnEmptyOwner)
{
    auto component = std::make_shared<TransformComponent>();
    {
        auto actor = std::make_shared<Actor>(3);
        actor->AddComponent(component);
        component->SetOwner(actor);
        EXPECT_EQ(component->GetOwner().lock(), actor);
    }
    // If the owner link were a shared pointer, the component would keep the actor alive beyond the
    // block and this would fail.
    EXPECT_TRUE(component->GetOwner().expired());
    EXPECT_EQ(component.use_count(), 1);
}

TEST(ActorTest, DestructionQueuesOneDestroyEventBeforeReleasingComponents)
{
    std::vector<std::string> log;
    RecordingEventManager events(log);
    Listener listener;
    events.AddListener(MakeDelegate(&listener, &Listener::OnEvent), EvtData_Destroy_Actor::kEventType);
    {
        auto actor = std::make_shared<Actor>(42);
        // The actor holds the only reference, so the component is released together with it.
        actor->AddComponent(std::make_shared<LoggingComponent>(log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"destroy 42", "component released"}));

    // The actor is already gone when the event is delivered, so the event has to carry the id
    // itself.
    events.Update();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<EvtData_Destroy_Actor>(listener.events[0])->GetActorId(), 42u);
}

} // namespace
