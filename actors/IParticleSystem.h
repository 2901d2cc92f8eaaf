#pragma once

#include "events/GameTimerDelta.h"

struct ParticleState;

// The particle system an engine logic may hold. Particle components register their states with it through
// EvtData_New_Particle_Component and take them back out when they are destroyed.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;

    // The state's owner is going away; the system must drop its pointer.
    virtual void RemoveParticle(ParticleState* particle) = 0;
    // Called by the logic in its running state with the frame delta, clamped to 16 ms.
    virtual void Update(const GameTimerDelta& delta) = 0;
    // Called by the logic right after Update, once per tick.
    virtual void PostUpdate() = 0;
};
