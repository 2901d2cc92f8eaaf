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
    bool awake = read.awake;
    ReadXmlFlag(element, "IsSleep", awake);
    read.SetAwake(awake);
    ReadXmlFlag(element, "CanSleep", read.canSleep);
    if (!read.canSleep && !read.awake)
    {
        read.SetAwake(true);
    }

    particle = read;
    physics = particleSystem;
    return true;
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
        events->TriggerEvent(
            std::make_shared<EvtData_New_Particle_Component>(ownerActor->GetId(), &particle));
    }
}
