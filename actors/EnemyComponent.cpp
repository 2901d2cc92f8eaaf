/*
 * Steers an enemy towards its target on each update. FindPursuit gathers everything a chase needs
 * or gives nothing; Update acts on the result, and IntegratesParticle asks the same question
 * without moving anything, so the two agree as long as the state does not change between them.
 */
#include "actors/EnemyComponent.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "actors/XmlValues.h"

bool EnemyComponent::Init(pugi::xml_node element)
{
    ReadXmlText(element, "EnemyTarget", targetName);
    ReadXmlNumber(element, "EnemyForce", force);
    return true;
}

pugi::xml_node EnemyComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlText(element, "EnemyTarget", targetName);
    WriteXmlNumber(element, "EnemyForce", force);
    return element;
}

// Every precondition of Update belongs here: one tested in Update alone would let
// IntegratesParticle claim a particle that is then not integrated. The shared pointers in the
// result keep the components alive while it is used.
std::optional<EnemyComponent::Pursuit> EnemyComponent::FindPursuit() const
{
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (!logic || logic->GetState() != IEngineLogic::kRunningState)
    {
        return std::nullopt;
    }
    const std::shared_ptr<Actor> target = logic->GetActorByName(targetName).lock();
    if (!target)
    {
        return std::nullopt;
    }
    const std::shared_ptr<Actor> ownerActor = GetOwner().lock();
    std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(ownerActor);
    const std::shared_ptr<TransformComponent> targetTransform = LockComponent<TransformComponent>(target);
    if (!transform || !targetTransform)
    {
        return std::nullopt;
    }
    return Pursuit{std::move(transform), targetTransform->GetPosition(),
                   LockComponent<ParticleComponent>(ownerActor)};
}

bool EnemyComponent::IntegratesParticle() const
{
    const std::optional<Pursuit> pursuit = FindPursuit();
    return pursuit && pursuit->particle;
}

void EnemyComponent::Update(const GameTimerDelta& delta)
{
    // Nanoseconds to milliseconds: a delta of 16000000 gives 16, which moves an actor without a
    // particle 16 units.
    const float duration = static_cast<float>(delta.delta) / 1000000.0f;
    const std::optional<Pursuit> pursuit = FindPursuit();
    if (!pursuit)
    {
        return;
    }
    TransformComponent& transform = *pursuit->transform;
    const Vec3 direction = Normalize3(pursuit->targetPosition - transform.GetPosition());
    if (pursuit->particle)
    {
        ParticleState& state = *pursuit->particle->GetParticle();
        // Assigned, not added, so any force gathered earlier is dropped for this step.
        state.forceAccumulator = direction * force;
        state.Integrate(duration);
        return;
    }
    transform.SetPosition(transform.GetPosition() + direction * duration);
}
