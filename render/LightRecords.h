#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

class LightNode;

// The light manager keeps its lights in arrays of these records, in exactly the layout the lit shaders read
// ("DirectionalLights", "PointLights", "SpotLights"); each array is uploaded with one copy.
struct DirectionalLight
{
    Vec4 DirectionWS;
    Vec4 DirectionVS;
    Vec4 Color;
    Vec3 Ambient;
    float Padding = 0.0f;
};

struct PointLight
{
    Vec4 PositionWS;
    Vec4 PositionVS;
    Vec4 Color;
    float ConstantAttenuation = 0.0f;
    float LinearAttenuation = 0.0f;
    float QuadraticAttenuation = 0.0f;
    float Padding0 = 0.0f;
    Vec3 Ambient;
    float Padding1 = 0.0f;
};

struct SpotLight
{
    Vec4 PositionWS;
    Vec4 PositionVS;
    Vec4 DirectionWS;
    Vec4 DirectionVS;
    Vec4 Color;
    float SpotAngle = 0.0f;
    float ConstantAttenuation = 0.0f;
    float LinearAttenuation = 0.0f;
    float QuadraticAttenuation = 0.0f;
    Vec3 Ambient;
    float Padding = 0.0f;
};

static_assert(sizeof(DirectionalLight) == 64);
static_assert(offsetof(DirectionalLight, Ambient) == 48);
static_assert(sizeof(PointLight) == 80);
static_assert(offsetof(PointLight, ConstantAttenuation) == 48);
static_assert(offsetof(PointLight, Ambient) == 64);
static_assert(sizeof(SpotLight) == 112);
static_assert(offsetof(SpotLight, SpotAngle) == 80);
static_assert(offsetof(SpotLight, Ambient) == 96);

// Each record from the node's current parameters and world matrix, with view matrix view for the
// view-space fields.
DirectionalLight MakeDirectionalLight(const LightNode& light, const Mat4& view);
PointLight MakePointLight(const LightNode& light, const Mat4& view);
SpotLight MakeSpotLight(const LightNode& light, const Mat4& view);
