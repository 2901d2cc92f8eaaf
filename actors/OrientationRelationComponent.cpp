#include "actors/OrientationRelationComponent.h"

#include "actors/Actor.h"
#include "actors/EnemyComponent.h"
#include "actors/IEngineLogic.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "actors/XmlValues.h"
#include "math/MathUtil.h"

bool OrientationRelationComponent::Init(pugi::xml_node element)
{
    ReadXmlText(element, "RelateTo", m_relatedName);
    return true;
}

std::weak_ptr<Actor> OrientationRelationComponent::GetRelatedActor() const
{
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (!logic)
    {
        return {};
    }
    return logic->GetActorByName(m_relatedName);
}

Mat4 OrientationRelationComponent::GetOrientation() const
{
    Mat4 orientation;
    orientation.r[0] = ToVec4(ToVec3(m_right), 0.0f);
    orientation.r[1] = ToVec4(ToVec3(m_up), 0.0f);
    orientation.r[2] = ToVec4(ToVec3(m_forward), 0.0f);
    orientation.r[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return orientation;
}

void OrientationRelationComponent::Rotate(float angleDegrees)
{
    const Mat4 rotation = MatrixRotationAxis(ToVec3(Normalize3(m_up)), DegreesToRadians(angleDegrees));
    m_right = ToVec4(TransformCoord(ToVec3(m_right), rotation), 0.0f);
    m_forward = ToVec4(TransformCoord(ToVec3(m_forward), rotation), 0.0f);
}

void OrientationRelationComponent::Update(const GameTimerDelta& delta)
{
    const std::shared_ptr<Actor> ownerActor = GetOwner().lock();
    const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(ownerActor);
    const std::shared_ptr<TransformComponent> related =
        LockComponent<TransformComponent>(GetRelatedActor().lock());
    if (!transform || !related)
    {
        return;
    }
    const Vec4 position = ToVec4(transform->GetPosition(), 0.0f);
    const Vec4 relatedPosition = ToVec4(related->GetPosition(), 0.0f);
    const Vec4 newUp = Normalize3(position - relatedPosition);

    if (m_firstUpdate)
    {
        const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
        if (!logic)
        {
            return;
        }
        const float u1 = logic->GetRandomFloat();
        const float u2 = logic->GetRandomFloat();
        const float u3 = logic->GetRandomFloat();
        const Vec4 random = Normalize3(Vec4{2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u3 - 1.0f, 0.0f});
        m_up = newUp;
        m_right = Cross3(newUp, random);
        m_forward = Cross3(m_right, newUp);
        WriteTransform(*transform);
        m_firstUpdate = false;
        return;
    }

    Vec4 newForward = Cross3(Normalize3(m_right), newUp);
    Vec4 newRight = Cross3(newUp, newForward);
    const std::shared_ptr<ParticleComponent> particle = LockComponent<ParticleComponent>(ownerActor);
    const std::shared_ptr<EnemyComponent> enemy = LockComponent<EnemyComponent>(ownerActor);
    if (particle && enemy)
    {
        const float duration = static_cast<float>(delta.delta) / 1000000.0f;
        const ParticleState& state = *particle->GetParticle();
        const Vec4 step = ToVec4(state.velocity * duration, 0.0f);
        const Vec4 travel = newForward * Dot3(step, newForward) + newRight * Dot3(step, newRight);
        if (state.awake && Length3(travel) > kMinimumTravel)
        {
            const Vec4 direction = Normalize3(travel);
            newRight = Cross3(direction, newUp);
            newForward = Cross3(newRight, newUp);
        }
    }
    m_up = newUp;
    m_forward = newForward;
    m_right = newRight;
    WriteTransform(*transform);
}

void OrientationRelationComponent::WriteTransform(TransformComponent& transform) const
{
    const Vec3 scale = transform.GetScale();
    transform.SetTransform(GetOrientation() * MatrixScaling(scale) *
                           MatrixTranslation(transform.GetPosition()));
}
