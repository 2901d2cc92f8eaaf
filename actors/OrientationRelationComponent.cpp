/*
 * Rebuilds the owner's right, up and forward axes on each update and writes them into its
 * transform. Up comes from the positions of the owner and the related actor. The first update has
 * no earlier heading and takes a random one; later ones carry the old right axis over to the new
 * up, and for an enemy with a particle the travel across the surface can replace that heading. The
 * axes live in the members between updates, so a Rotate reaches the transform only with a later
 * update.
 */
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
    ReadXmlText(element, "RelateTo", relatedName);
    return true;
}

pugi::xml_node OrientationRelationComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlText(element, "RelateTo", relatedName);
    return element;
}

std::weak_ptr<Actor> OrientationRelationComponent::GetRelatedActor() const
{
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (!logic)
    {
        return {};
    }
    return logic->GetActorByName(relatedName);
}

Mat4 OrientationRelationComponent::GetOrientation() const
{
    Mat4 orientation;
    orientation.r[0] = ToVec4(ToVec3(right), 0.0f);
    orientation.r[1] = ToVec4(ToVec3(up), 0.0f);
    orientation.r[2] = ToVec4(ToVec3(forward), 0.0f);
    orientation.r[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return orientation;
}

void OrientationRelationComponent::Rotate(float angleDegrees)
{
    const Mat4 rotation = MatrixRotationAxis(ToVec3(Normalize3(up)), DegreesToRadians(angleDegrees));
    right = ToVec4(TransformCoord(ToVec3(right), rotation), 0.0f);
    forward = ToVec4(TransformCoord(ToVec3(forward), rotation), 0.0f);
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

    if (firstUpdate)
    {
        const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
        if (!logic)
        {
            // firstUpdate stays set, so the next tick tries again.
            return;
        }
        const float u1 = logic->GetRandomFloat();
        const float u2 = logic->GetRandomFloat();
        const float u3 = logic->GetRandomFloat();
        // Maps each number from [0, 1) to [-1, 1), so 0.25 becomes -0.5. The cross products below
        // need a direction that is not parallel to up.
        const Vec4 random = Normalize3(Vec4{2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u3 - 1.0f, 0.0f});
        up = newUp;
        right = Cross3(newUp, random);
        forward = Cross3(right, newUp);
        WriteTransform(*transform);
        firstUpdate = false;
        return;
    }

    // Right is normalised because its cross product with the random direction was only as long as
    // the sine of the angle to up. The order of the factors fixes the handedness: right (1, 0, 0)
    // and up (0, 1, 0) give forward (0, 0, 1), and up with that forward gives right (1, 0, 0)
    // again.
    Vec4 newForward = Cross3(Normalize3(right), newUp);
    Vec4 newRight = Cross3(newUp, newForward);
    const std::shared_ptr<ParticleComponent> particle = LockComponent<ParticleComponent>(ownerActor);
    const std::shared_ptr<EnemyComponent> enemy = LockComponent<EnemyComponent>(ownerActor);
    if (particle && enemy)
    {
        const float duration = static_cast<float>(delta.delta) / 1000000.0f;
        const ParticleState& state = *particle->GetParticle();
        const Vec4 step = ToVec4(state.velocity * duration, 0.0f);
        // Keeps only the part of the step across the surface: with right (1, 0, 0) and forward (0,
        // 0, 1), a step of (0.3, 0.5, 0.4) leaves (0.3, 0, 0.4), of length 0.5.
        const Vec4 travel = newForward * Dot3(step, newForward) + newRight * Dot3(step, newRight);
        if (state.awake && Length3(travel) > kMinimumTravel)
        {
            const Vec4 direction = Normalize3(travel);
            newRight = Cross3(direction, newUp);
            newForward = Cross3(newRight, newUp);
        }
    }
    up = newUp;
    forward = newForward;
    right = newRight;
    WriteTransform(*transform);
}

void OrientationRelationComponent::WriteTransform(TransformComponent& transform) const
{
    // SetTransform replaces the whole matrix, so scale and position are taken from the old one and
    // put back.
    const Vec3 scale = transform.GetScale();
    transform.SetTransform(GetOrientation() * MatrixScaling(scale) *
                           MatrixTranslation(transform.GetPosition()));
}
