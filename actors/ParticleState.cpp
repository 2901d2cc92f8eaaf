/*
 * Steps one point mass and puts it to sleep once its smoothed squared speed drops below
 * sleepEpsilon.
 */
#include "actors/ParticleState.h"

#include <cmath>

void ParticleState::SetAwake(bool wake)
{
    if (wake)
    {
        awake = true;
        motion = 2.0f * sleepEpsilon;
    }
    else
    {
        awake = false;
        velocity = {0.0f, 0.0f, 0.0f};
    }
}

void ParticleState::Integrate(float duration)
{
    if (!awake || inverseMass <= kImmovableInverseMass)
    {
        return;
    }
    position = position + velocity * duration;
    const Vec3 totalAcceleration = acceleration + forceAccumulator * inverseMass;
    velocity = (velocity + totalAcceleration * duration) * std::pow(damping, duration);
    forceAccumulator = {0.0f, 0.0f, 0.0f};
    if (!canSleep)
    {
        return;
    }
    // The old average halves per unit of time: motion 1.6 at zero speed becomes 0.8 after a
    // duration of 1.
    const float bias = std::pow(0.5f, duration);
    motion = bias * motion + (1.0f - bias) * LengthSq3(velocity);
    if (motion < sleepEpsilon)
    {
        velocity = {0.0f, 0.0f, 0.0f};
        awake = false;
    }
    else if (motion > 10.0f * sleepEpsilon)
    {
        // Capping the average lets a particle that was very fast still fall asleep soon after it
        // stops.
        motion = 10.0f * sleepEpsilon;
    }
}
