/*
 * Converts a light node's parameters and world matrix into the records the shaders read.
 * World-space fields are filled first, because the view-space ones are transformed from them.
 * Vectors are rows here, so w decides whether the view's translation applies: with a view that
 * moves by (0, 0, 5), position (1, 2, 3, 1) becomes (1, 2, 8, 1), while direction (0, 0, 1, 0)
 * stays as it is.
 */
#include "render/LightRecords.h"

#include "scene/LightNode.h"

namespace
{
Vec4 Color(const LightParameters& parameters)
{
    return ToVec4(parameters.strength, 1.0f);
}

// The light's position as a point: the world matrix's fourth row with w = 1.
Vec4 PositionWS(const LightNode& light)
{
    return ToVec4(ToVec3(light.GetWorld().r[3]), 1.0f);
}

// The world matrix's third row as it stands, w included: a w of 0 keeps the view's translation out.
Vec4 DirectionWS(const LightNode& light)
{
    // The row is not normalised, so any scale in the world matrix shows in the direction's length.
    return light.GetWorld().r[2];
}
} // namespace

DirectionalLight MakeDirectionalLight(const LightNode& light, const Mat4& view)
{
    const LightParameters& parameters = light.GetLightParameters();
    DirectionalLight record;
    // No position is stored, so moving a directional light without turning it leaves its record
    // unchanged.
    record.DirectionWS = DirectionWS(light);
    record.DirectionVS = Transform(record.DirectionWS, view);
    record.Color = Color(parameters);
    record.Ambient = parameters.ambient;
    return record;
}

PointLight MakePointLight(const LightNode& light, const Mat4& view)
{
    const LightParameters& parameters = light.GetLightParameters();
    PointLight record;
    record.PositionWS = PositionWS(light);
    record.PositionVS = Transform(record.PositionWS, view);
    record.Color = Color(parameters);
    record.ConstantAttenuation = parameters.attenuationConst;
    record.LinearAttenuation = parameters.attenuationLinear;
    // The parameter named Exp fills the quadratic term.
    record.QuadraticAttenuation = parameters.attenuationExp;
    record.Ambient = parameters.ambient;
    return record;
}

SpotLight MakeSpotLight(const LightNode& light, const Mat4& view)
{
    const LightParameters& parameters = light.GetLightParameters();
    SpotLight record;
    record.PositionWS = PositionWS(light);
    record.PositionVS = Transform(record.PositionWS, view);
    record.DirectionWS = DirectionWS(light);
    record.DirectionVS = Transform(record.DirectionWS, view);
    record.Color = Color(parameters);
    // Passed on without conversion, in the unit the parameters hold.
    record.SpotAngle = parameters.spot;
    record.ConstantAttenuation = parameters.attenuationConst;
    record.LinearAttenuation = parameters.attenuationLinear;
    record.QuadraticAttenuation = parameters.attenuationExp;
    record.Ambient = parameters.ambient;
    return record;
}
