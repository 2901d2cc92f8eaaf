#pragma once

#include <cstdint>
#include <string>

#include "math/Vector.h"
#include "scene/SceneNode.h"

enum class LightType : uint32_t
{
    Directional = 0,
    Point = 1,
    Spot = 2
};

struct LightParameters
{
    LightType lightType = LightType::Directional;
    Vec3 strength{1.0f, 1.0f, 1.0f};
    float attenuationConst = 0.0f;
    float attenuationLinear = 0.0f;
    float attenuationExp = 0.0f;
    float range = 0.0f;
    float spot = 0.0f;
    Vec3 ambient{0.01f, 0.01f, 0.01f};
};

// A light placed by the tree: it sits at the node's world position and shines along the node's local +z axis.
class LightNode : public SceneNode
{
public:
    LightNode(std::string name, const Mat4& toWorld, const LightParameters& parameters);

    const LightParameters& GetLightParameters() const { return parameters; }
    // The world matrix's fourth row.
    Vec3 GetPosition() const;
    // The world matrix's third row, as it is (not normalised).
    Vec3 GetDirection() const;

private:
    LightParameters parameters;
};
