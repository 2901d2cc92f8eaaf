#pragma once

#include "events/EventData.h"
#include "events/Types.h"
#include "math/Matrix.h"

#include <optional>
#include <string>

struct ParticleState;

// Actor life-cycle events. Each class has its type id (sk_EventType), its one name text (StaticName) and a
// registry creator (Create) that returns a default event.

class EvtData_New_Actor : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xE86C7C31;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_New_Actor(ActorId actorId = INVALID_ACTOR_ID, uint32_t viewId = NO_VIEW_ID);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<actor id> <view id> "
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }
    uint32_t GetViewId() const { return m_viewId; }

private:
    ActorId m_actorId;
    uint32_t m_viewId;
};

class EvtData_Destroy_Actor : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x77DD2B3A;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Destroy_Actor(ActorId actorId = INVALID_ACTOR_ID);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<actor id>", without a separator: two of them written in a row run together.
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }

private:
    ActorId m_actorId;
};

class EvtData_Request_New_Actor : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x40378C64;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Request_New_Actor(std::string actorResource = "",
                                       const std::optional<Mat4>& initialTransform = std::nullopt,
                                       ActorId serverActorId = 0xFFFFFFFF, uint32_t viewId = 0);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<resource> <0|1> [16 matrix floats, each followed by a space] <server actor id> ". The view id is not
    // part of the stream form. A resource that is empty, holds white space or starts with a quote is written
    // quoted, so that it reads back whole.
    void Serialize(std::ostream& out) const override;
    // Reading leaves the view id as it was; without a transform the initial transform becomes the identity.
    void Deserialize(std::istream& in) override;

    const std::string& GetActorResource() const { return m_actorResource; }
    bool HasInitialTransform() const { return m_hasInitialTransform; }
    // The identity when the event carries no transform.
    const Mat4& GetInitialTransform() const { return m_initialTransform; }
    ActorId GetServerActorId() const { return m_serverActorId; }
    uint32_t GetViewId() const { return m_viewId; }

private:
    std::string m_actorResource;
    bool m_hasInitialTransform;
    Mat4 m_initialTransform;
    ActorId m_serverActorId;
    uint32_t m_viewId;
};

class EvtData_Request_Destroy_Actor : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xF5395770;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Request_Destroy_Actor(ActorId actorId = INVALID_ACTOR_ID);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<actor id> "
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }

private:
    ActorId m_actorId;
};

class EvtData_Move_Actor : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xEEAA0A40;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Move_Actor(ActorId actorId = INVALID_ACTOR_ID, const Mat4& transform = Mat4::Identity());

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<actor id> " then the 16 matrix floats, each followed by a space.
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }
    const Mat4& GetTransform() const { return m_transform; }

private:
    ActorId m_actorId;
    Mat4 m_transform;
};

class EvtData_Environment_Loaded : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x8E2AD6E6;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_New_Particle_Component : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x4E170C71;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    // The particle state is not owned: it belongs to the particle component.
    explicit EvtData_New_Particle_Component(ActorId actorId = INVALID_ACTOR_ID,
                                            ParticleState* particle = nullptr);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    ActorId GetActorId() const { return m_actorId; }
    ParticleState* GetParticleState() const { return m_particle; }

private:
    ActorId m_actorId;
    ParticleState* m_particle;
};
