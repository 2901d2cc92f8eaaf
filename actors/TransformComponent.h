#pragma once

#include "actors/ActorComponent.h"
#include "math/Matrix.h"

#include <string>

// Where an actor is: rotation and translation in one matrix, the scale apart from it, and a counter that
// tells readers (scene-node components) when the transform was written.
class TransformComponent : public ActorComponent
{
public:
    inline static const std::string kName{"TransformComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("TransformComponent");

    void RegisterEventTypes() override {}
    // Reads Position, YawPitchRoll (degrees) and Scale. Absent values keep the current translation and
    // angles, but the scale falls back to (1, 1, 1). A malformed vector fails and changes nothing.
    bool Init(pugi::xml_node element) override;
    pugi::xml_node ToXmlElement() override { return {}; }
    // Position, YawPitchRoll (of the matrix, in degrees) and Scale.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;
    const std::string& GetName() const override { return kName; }

    const Mat4& GetTransform() const { return transform; }
    void SetTransform(const Mat4& newTransform);
    Vec3 GetPosition() const { return ToVec3(transform.r[3]); }
    void SetPosition(const Vec3& position);
    Vec3 GetScale() const { return ToVec3(scale); }
    // (yaw, pitch, roll) in radians, read back from the rotation in the matrix.
    Vec3 GetYawPitchRoll() const;
    uint32_t GetChangeCount() const { return changeCount; }

private:
    Mat4 transform = Mat4::Identity();
    Vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t changeCount = 0;
};
