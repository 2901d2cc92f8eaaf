#pragma once

#include "actors/ActorComponent.h"

#include <string>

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

private:
    std::string targetName = "NoTarget";
    float force = 100.0f;
};
