#pragma once

#include "events/Types.h"

#include <memory>
#include <string>

class Actor;
class IParticleSystem;

// What components need of the engine logic. The logic lives above the actors, so components reach it
// through this interface and the current-logic slot the engine fills when it creates its logic.
class IEngineLogic
{
public:
    // The state in which enemies act and the particle system is ticked.
    static constexpr int32_t kRunningState = 4;

    virtual ~IEngineLogic() = default;

    virtual std::weak_ptr<Actor> GetActor(ActorId id) = 0;
    virtual std::weak_ptr<Actor> GetActorByName(const std::string& name) = 0;
    virtual int32_t GetState() const = 0;
    // Uniform over [0, 1).
    virtual float GetRandomFloat() = 0;
    virtual std::shared_ptr<IParticleSystem> GetPhysics() = 0;

    // The logic the components of this process talk to; empty when there is none or it is gone.
    static std::shared_ptr<IEngineLogic> GetCurrent();
    static void SetCurrent(const std::weak_ptr<IEngineLogic>& logic);
};
