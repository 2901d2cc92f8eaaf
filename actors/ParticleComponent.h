#pragma once

#include "actors/ActorComponent.h"
#include "actors/ParticleState.h"

#include <memory>
#include <string>

class IParticleSystem;

// Point-mass dynamics for an actor. It does not integrate by itself: the enemy component drives it, and
// the orientation relation component reads its velocity.
class ParticleComponent : public ActorComponent
{
public:
    inline static const std::string kName{"ParticleComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("ParticleComponent");

    ~ParticleComponent() override;

    void RegisterEventTypes() override {}
    // Fails without a particle system to attach to, and on a malformed vector or a Mass or SleepEpsilon that
    // is not a positive number; a failed Init changes nothing.
    bool Init(pugi::xml_node element) override;
    // Starts the particle at the actor's position and announces its state.
    void PostInit() override;
    pugi::xml_node ToXmlElement() override { return {}; }
    // Velocity, Acceleration, Mass, Damping, Radius, IsSleep (the awake state) and CanSleep. An immovable
    // particle's mass is written as the largest float, which reads back as immovable.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;
    const std::string& GetName() const override { return kName; }

    ParticleState* GetParticle() { return &particle; }

private:
    ParticleState particle;
    std::weak_ptr<IParticleSystem> physics;
};
