#pragma once

#include "actors/ActorComponent.h"
#include "math/Matrix.h"

#include <memory>
#include <string>

class TransformComponent;

// Keeps an actor upright on a spherical body: every tick its up axis points away from the related actor,
// its heading stays as steady as possible, and a moving enemy turns to face along its motion.
class OrientationRelationComponent : public ActorComponent
{
public:
    inline static const std::string kName{"OrientationRelationComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("OrientationRelationComponent");
    // Below this travel per tick the heading is kept rather than turned along the motion.
    static constexpr float kMinimumTravel = 0.0005f;

    void RegisterEventTypes() override {}
    // Reads RelateTo; always succeeds.
    bool Init(pugi::xml_node element) override;
    // Skips the tick (the first update stays pending) while the own transform, the related actor or its
    // transform is missing.
    void Update(const GameTimerDelta& delta) override;
    pugi::xml_node ToXmlElement() override { return {}; }
    // RelateTo. The axes are not written: they follow from the positions (the heading from a new random
    // direction at the first update).
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;
    const std::string& GetName() const override { return kName; }

    std::string* GetRelatedName() { return &relatedName; }
    std::weak_ptr<Actor> GetRelatedActor() const;
    Vec4* GetForwardPtr() { return &forward; }
    Vec4* GetUpPtr() { return &up; }
    Vec4* GetRightPtr() { return &right; }
    Vec4 GetForward() const { return forward; }
    Vec4 GetUp() const { return up; }
    Vec4 GetRight() const { return right; }
    // Rows right, up, forward, (0, 0, 0, 1).
    Mat4 GetOrientation() const;
    // Turns right and forward about the up axis by angle degrees.
    void Rotate(float angleDegrees);

private:
    void WriteTransform(TransformComponent& transform) const;

    std::string relatedName = "NoRelation";
    Vec4 forward{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 right{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 up{0.0f, 0.0f, 0.0f, 0.0f};
    bool firstUpdate = true;
};
