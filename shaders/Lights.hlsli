// The light records (render/LightRecords.h), their arrays and "LightPropertiesCB".
#ifndef LIGHTS_HLSLI
#define LIGHTS_HLSLI

struct PointLight
{
    float4 PositionWS;
    float4 PositionVS;
    float4 Color;
    float ConstantAttenuation;
    float LinearAttenuation;
    float QuadraticAttenuation;
    float Padding0;
    float3 Ambient;
    float Padding1;
};

struct SpotLight
{
    float4 PositionWS;
    float4 PositionVS;
    float4 DirectionWS;
    float4 DirectionVS;
    float4 Color;
    float SpotAngle; // the cone's half angle, in degrees as the light's XML gives it
    float ConstantAttenuation;
    float LinearAttenuation;
    float QuadraticAttenuation;
    float3 Ambient;
    float Padding;
};

struct DirectionalLight
{
    float4 DirectionWS;
    float4 DirectionVS;
    float4 Color;
    float3 Ambient;
    float Padding;
};

cbuffer LightPropertiesCB : register(b1)
{
    uint NumPointLights;
    uint NumSpotLights;
    uint NumDirectionalLights;
};

StructuredBuffer<PointLight> PointLights : register(t0);
StructuredBuffer<SpotLight> SpotLights : register(t1);
StructuredBuffer<DirectionalLight> DirectionalLights : register(t2);

#endif
