#pragma once

#include "math/Vector.h"

// Point-mass state of a particle component. Its address is shared with the particle system and with the
// receivers of EvtData_New_Particle_Component, so it stays a plain record inside its component.
struct ParticleState
{
    // At most this inverse mass means immovable.
    static constexpr float kImmovableInverseMass = 1.1920929e-7f;

    float inverseMass = 1.0f;
    float damping = 0.9f; // fraction of velocity kept per unit of time
    float radius = 1.0f;  // not used by the step; the particle system's contacts use it
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    Vec3 forceAccumulator{0.0f, 0.0f, 0.0f};
    Vec3 acceleration{0.0f, 0.0f, 0.0f};
    bool awake = true;
    bool canSleep = true;
    float sleepEpsilon = 0.8f;
    float motion = 1.6f; // smoothed squared speed

    // Waking restarts the motion average at twice the sleep level; sleeping stops the particle.
    void SetAwake(bool wake);
    // Advances by duration (the callers pass milliseconds): semi-implicit Euler with damping^duration, then
    // the sleep test on the smoothed squared speed.
    void Integrate(float duration);
};
