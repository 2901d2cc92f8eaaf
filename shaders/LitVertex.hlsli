// What the mesh vertex shaders read (render/model/MeshVertex.h) and what they hand the pixel shaders. The
// lit vertex shader computes the shadow-map coordinates (its shadow transform is vertex-visible only); the
// instanced one hands on the world position instead, from which its pixel shader computes them.
#ifndef LIT_VERTEX_HLSLI
#define LIT_VERTEX_HLSLI

struct MeshVertex
{
    float3 Position : POSITION;
    float3 Normal : NORMAL;
    float3 Tangent : TANGENT;
    float3 Bitangent : BITANGENT;
    float3 TexCoord : TEXCOORD;
};

struct LitVertex
{
    float3 PositionVS : POSITION_VS;
    float3 NormalVS : NORMAL_VS;
    float3 TangentVS : TANGENT_VS;
    float3 BitangentVS : BITANGENT_VS;
    float2 TexCoord : TEXCOORD;
    float4 ShadowCoord : SHADOW_COORD;
    float4 Position : SV_Position;
};

struct InstancedVertex
{
    float3 PositionVS : POSITION_VS;
    float3 NormalVS : NORMAL_VS;
    float3 TangentVS : TANGENT_VS;
    float3 BitangentVS : BITANGENT_VS;
    float2 TexCoord : TEXCOORD;
    float3 PositionWS : POSITION_WS;
    float4 Position : SV_Position;
};

#endif
