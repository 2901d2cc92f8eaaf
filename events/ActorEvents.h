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
    explicit EvtData_New_Actor(ActorId actorId = kInvalidActorId, uint32_t viewId = kNoViewId);

    // "<actor id> <view id> "
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return actorId; }
    uint32_t GetViewId() const { return viewId; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(actorId, viewId); }

    ActorId actorId;
    uint32_t viewId;
};

// The payload of the two actor-destruction events. Both read back "<actor id>"; each writes its own form.
class ActorIdEventData : public BaseEventData
{
public:
    explicit ActorIdEventData(ActorId actorId = kInvalidActorId);

    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return actorId; }

protected:
    auto Payload() const { return std::tuple(actorId); }

private:
    ActorId actorId;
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
    // Copy carries everything but the view id, which is 0 in the copy.
    void Deserialize(std::istream& in) override;

    const std::string& GetActorResource() const { return actorResource; }
    bool HasInitialTransform() const { return hasInitialTransform; }
    // The identity when the event carries no transform.
    const Mat4& GetInitialTransform() const { return initialTransform; }
    ActorId GetServerActorId() const { return serverActorId; }
    uint32_t GetViewId() const { return viewId; }

private:
    friend EventBase;
    auto Payload() const
    {
        const auto transform = hasInitialTransform ? std::optional<Mat4>(initialTransform) : std::nullopt;
        // The view id stays with the original, as it does with the stream form: a copy asks on behalf of no
        // view.
        return std::tuple(actorResource, transform, serverActorId, 0u);
    }

    std::string actorResource;
    bool hasInitialTransform;
    Mat4 initialTransform;
    ActorId serverActorId;
    uint32_t viewId;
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
    explicit EvtData_Move_Actor(ActorId actorId = kInvalidActorId, const Mat4& transform = Mat4::Identity());

    // "<actor id> " then the 16 matrix floats, each followed by a space.
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

    ActorId GetActorId() const { return actorId; }
    const Mat4& GetTransform() const { return transform; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(actorId, transform); }

    ActorId actorId;
    Mat4 transform;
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
    explicit EvtData_New_Particle_Component(ActorId actorId = kInvalidActorId,
                                            ParticleState* particle = nullptr);

    ActorId GetActorId() const { return actorId; }
    ParticleState* GetParticleState() const { return particle; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(actorId, particle); }

    ActorId actorId;
    ParticleState* particle;
};
