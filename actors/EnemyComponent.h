#pragma once

#include "actors/ActorComponent.h"
#include "math/Vector.h"

#include <memory>
#include <optional>
#include <string>

class ParticleComponent;
class TransformComponent;

// Makes an actor pursue a target actor while the game runs: through its particle when it has one, else by
// moving straight at one unit per millisecond.
class EnemyComponent : public ActorComponent
{
public:
    inline static const std::string kName{"EnemyComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("EnemyComponent");

    void RegisterEventTypes() override {}
    // Reads EnemyTarget and EnemyForce; always succeeds.
    bool Init(pugi::xml_node element) override;
    // Acts only in the logic's running state; does nothing while the target, or either transform, is
    // missing.
    void Update(const GameTimerDelta& delta) override;
    pugi::xml_node ToXmlElement() override { return {}; }
    // EnemyTarget and EnemyForce.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;
    const std::string& GetName() const override { return kName; }

    const std::string& GetTargetName() const { return targetName; }
    float GetForce() const { return force; }
    // Whether an Update now would integrate the actor's particle: the particle system asks this before the
    // components update, so that no particle is integrated twice in a tick.
    bool IntegratesParticle() const;

private:
    // What an Update works with; empty when it would change nothing.
    struct Pursuit
    {
        std::shared_ptr<TransformComponent> transform;
        Vec3 targetPosition;
        std::shared_ptr<ParticleComponent> particle; // empty when the actor has none
    };
    std::optional<Pursuit> FindPursuit() const;

    std::string targetName = "NoTarget";
    float force = 100.0f;
};
