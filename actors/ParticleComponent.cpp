/*
 * Holds the state of one particle and ties it to the particle system. Init reads the state from
 * XML and remembers the system, PostInit takes the start position from the transform and announces
 * the state's address by event, and the destructor has the system drop that address. The state
 * must therefore stay at one address for the component's whole life.
 */
#include "actors/ParticleComponent.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/IParticleSystem.h"
#include "actors/TransformComponent.h"
#include "actors/XmlValues.h"
#include "events/EventManager.h"
#include "events/Events.h"

#include <cmath>
#include <limits>

ParticleComponent::~ParticleComponent()
{
    // The reference is weak because the system may go first. Init sets it, so RemoveParticle can
    // also be called for a particle that PostInit never announced, as when a later element fails
    // the actor's creation.
    if (const std::shared_ptr<IParticleSystem> particleSystem = physics.lock())
    {
        particleSystem->RemoveParticle(&particle);
    }
}

bool ParticleComponent::Init(pugi::xml_node element)
{
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    const std::shared_ptr<IParticleSystem> particleSystem = logic ? logic->GetPhysics() : nullptr;
    if (!particleSystem)
    {
        return false;
    }

    // Works on a copy, so a failed Init leaves the live state untouched. Velocity and acceleration
    // are reset before reading; the other values start from the current ones.
    ParticleState read = particle;
    read.velocity = {0.0f, 0.0f, 0.0f};
    read.acceleration = {0.0f, 0.0f, 0.0f};
    if (ReadXmlVector(element, "Velocity", read.velocity) == XmlValue::Malformed ||
        ReadXmlVector(element, "Acceleration", read.acceleration) == XmlValue::Malformed)
    {
        return false;
    }
    float mass = read.inverseMass <= ParticleState::kImmovableInverseMass ? std::numeric_limits<float>::max()
                                                                          : 1.0f / read.inverseMass;
    if (ReadXmlNumber(element, "Mass", mass))
    {
        // Written as a negation so that NaN fails too; a mass of 4 gives an inverse of 0.25.
        if (!(mass > 0.0f))
        {
            return false;
        }
        read.inverseMass = 1.0f / mass;
    }
    ReadXmlNumber(element, "Damping", read.damping);
    ReadXmlNumber(element, "Radius", read.radius);
    // The default level suits speeds of about a unit per millisecond; slower worlds give their own, read
    // before the wake-up below so that the motion restarts at twice the new level.
    if (ReadXmlNumber(element, "SleepEpsilon", read.sleepEpsilon) && !(read.sleepEpsilon > 0.0f))
    {
        return false;
    }
    // True in IsSleep means awake, both here and in WriteXmlElement.
    bool awake = read.awake;
    ReadXmlFlag(element, "IsSleep", awake);
    read.SetAwake(awake);
    ReadXmlFlag(element, "CanSleep", read.canSleep);
    // A particle that may not sleep is woken whatever IsSleep says.
    if (!read.canSleep && !read.awake)
    {
        read.SetAwake(true);
    }

    particle = read;
    physics = particleSystem;
    return true;
}

pugi::xml_node ParticleComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlVector(element, "Velocity", particle.velocity);
    WriteXmlVector(element, "Acceleration", particle.acceleration);
    const float inverseMass = particle.inverseMass;
    // Taking a reciprocal twice in floats need not give the first number back, so the lambda
    // supplies Init's own division to find a mass that does.
    const float mass =
        inverseMass <= ParticleState::kImmovableInverseMass
            ? std::numeric_limits<float>::max()
            : FloatReadingBackAs(inverseMass, 1.0f / inverseMass, [](float m) { return 1.0f / m; });
    WriteXmlNumber(element, "Mass", mass);
    WriteXmlNumber(element, "Damping", particle.damping);
    WriteXmlNumber(element, "Radius", particle.radius);
    WriteXmlNumber(element, "SleepEpsilon", particle.sleepEpsilon);
    WriteXmlFlag(element, "IsSleep", particle.awake);
    WriteXmlFlag(element, "CanSleep", particle.canSleep);
    return element;
}

void ParticleComponent::PostInit()
{
    const std::shared_ptr<Actor> ownerActor = GetOwner().lock();
    if (!ownerActor)
    {
        return;
    }
    if (const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(*ownerActor))
    {
        particle.position = transform->GetPosition();
    }
    if (IEventManager* events = IEventManager::Get())
    {
        // Triggered after the position is set, so that a listener finds the particle already
        // placed.
        events->TriggerEvent(
            std::make_shared<EvtData_New_Particle_Component>(ownerActor->GetId(), &particle));
    }
}
