#pragma once

#include "events/EventBase.h"
#include "events/Types.h"
#include "math/Matrix.h"

#include <optional>
#include <string>
#include <tuple>

struct ParticleState;

// Actor life-cycle events. Each class gets its type id (kEventType), its one name text (StaticName), its
// registry creator (Create) and Copy from EventBase.

class EvtData_New_Actor : public EventBase<EvtData_New_Actor, 0xE86C7C31, "EvtData_New_Actor">
{
public:
    explicit EvtData_New_Actor(ActorId actorId = INVALID_ACTOR_ID, uint32_t viewId = NO_VIEW_ID);

    // "<actor id> <view id> "
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }
    uint32_t GetViewId() const { return m_viewId; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(m_actorId, m_viewId); }

    ActorId m_actorId;
    uint32_t m_viewId;
};

// The payload of the two actor-destruction events. Both read back "<actor id>"; each writes its own form.
class ActorIdEventData : public BaseEventData
{
public:
    explicit ActorIdEventData(ActorId actorId = INVALID_ACTOR_ID);

    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }

protected:
    auto Payload() const { return std::tuple(m_actorId); }

private:
    ActorId m_actorId;
};

class EvtData_Destroy_Actor
    : public EventBase<EvtData_Destroy_Actor, 0x77DD2B3A, "EvtData_Destroy_Actor", ActorIdEventData>
{
public:
    using EventBase::EventBase;

    // "<actor id>", without a separator: two of them written in a row run together.
    void Serialize(std::ostream& out) const override;
};

class EvtData_Request_New_Actor
    : public EventBase<EvtData_Request_New_Actor, 0x40378C64, "EvtData_Request_New_Actor">
{
public:
    explicit EvtData_Request_New_Actor(std::string actorResource = "",
                                       const std::optional<Mat4>& initialTransform = std::nullopt,
                                       ActorId serverActorId = 0xFFFFFFFF, uint32_t viewId = 0);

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
    friend EventBase;
    auto Payload() const
    {
        const auto transform = m_hasInitialTransform ? std::optional<Mat4>(m_initialTransform) : std::nullopt;
        return std::tuple(m_actorResource, transform, m_serverActorId, m_viewId);
    }

    std::string m_actorResource;
    bool m_hasInitialTransform;
    Mat4 m_initialTransform;
    ActorId m_serverActorId;
    uint32_t m_viewId;
};

class EvtData_Request_Destroy_Actor : public EventBase<EvtData_Request_Destroy_Actor, 0xF5395770,
                                                       "EvtData_Request_Destroy_Actor", ActorIdEventData>
{
public:
    using EventBase::EventBase;

    // "<actor id> "
    void Serialize(std::ostream& out) const override;
};

class EvtData_Move_Actor : public EventBase<EvtData_Move_Actor, 0xEEAA0A40, "EvtData_Move_Actor">
{
public:
    explicit EvtData_Move_Actor(ActorId actorId = INVALID_ACTOR_ID, const Mat4& transform = Mat4::Identity());

    // "<actor id> " then the 16 matrix floats, each followed by a space.
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return m_actorId; }
    const Mat4& GetTransform() const { return m_transform; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(m_actorId, m_transform); }

    ActorId m_actorId;
    Mat4 m_transform;
};

class EvtData_Environment_Loaded
    : public EventBase<EvtData_Environment_Loaded, 0x8E2AD6E6, "EvtData_Environment_Loaded">
{
    friend EventBase;
    // No payload: a copy is a default event.
    std::tuple<> Payload() const { return {}; }
};

class EvtData_New_Particle_Component
    : public EventBase<EvtData_New_Particle_Component, 0x4E170C71, "EvtData_New_Particle_Component">
{
public:
    // The particle state is not owned: it belongs to the particle component.
    explicit EvtData_New_Particle_Component(ActorId actorId = INVALID_ACTOR_ID,
                                            ParticleState* particle = nullptr);

    ActorId GetActorId() const { return m_actorId; }
    ParticleState* GetParticleState() const { return m_particle; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(m_actorId, m_particle); }

    ActorId m_actorId;
    ParticleState* m_particle;
};
