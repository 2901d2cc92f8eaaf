// One instance of an instancing group: instance k of the draw is the group's record named by entry k of its
// visible list. Shared by the lit instanced pass and the shadow pass, which binds only the first 416 bytes
// of gPerPassData, so the shadow transform is not declared here.
#define WITHOUT_SHADOW_TRANSFORM
#include "Instances.hlsli"
#include "LitVertex.hlsli"
#include "PerPassData.hlsli"

InstancedVertex main(MeshVertex input, uint instanceId : SV_InstanceID)
{
    const InstanceData instance = gInstanceData[gInstanceIndexData[instanceId].Index];
    const float4 positionWS = mul(instance.ModelTransposed, float4(input.Position, 1.0));
    const float3 normalWS = mul(instance.InverseModel, float4(input.Normal, 0.0)).xyz;
    const float3 tangentWS = mul(instance.ModelTransposed, float4(input.Tangent, 0.0)).xyz;
    const float3 bitangentWS = mul(instance.ModelTransposed, float4(input.Bitangent, 0.0)).xyz;

    InstancedVertex output;
    output.PositionVS = mul(positionWS, gView).xyz;
    output.NormalVS = mul(float4(normalWS, 0.0), gInverseViewTransposed).xyz;
    output.TangentVS = mul(float4(tangentWS, 0.0), gView).xyz;
    output.BitangentVS = mul(float4(bitangentWS, 0.0), gView).xyz;
    output.TexCoord = input.TexCoord.xy;
    output.PositionWS = positionWS.xyz;
    output.Position = mul(positionWS, gViewProjection);
    return output;
}
