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

void EnemyComponent::Update(const GameTimerDelta& delta)
{
    const float duration = static_cast<float>(delta.delta) / 1000000.0f;
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (!logic || logic->GetState() != IEngineLogic::kRunningState)
    {
        return;
    }
    const std::shared_ptr<Actor> target = logic->GetActorByName(targetName).lock();
    if (!target)
    {
        return;
    }
    const std::shared_ptr<Actor> ownerActor = GetOwner().lock();
    const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(ownerActor);
    const std::shared_ptr<TransformComponent> targetTransform = LockComponent<TransformComponent>(target);
    if (!transform || !targetTransform)
    {
        return;
    }
    const Vec3 direction = Normalize3(targetTransform->GetPosition() - transform->GetPosition());
    if (const std::shared_ptr<ParticleComponent> particle = LockComponent<ParticleComponent>(ownerActor))
    {
        ParticleState& state = *particle->GetParticle();
        state.forceAccumulator = direction * force;
        state.Integrate(duration);
        return;
    }
    transform->SetPosition(transform->GetPosition() + direction * duration);
}
