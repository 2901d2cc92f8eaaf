// The lit effect's vertex shader: one non-instanced mesh with the model matrices of MatricesCB.
#include "LitVertex.hlsli"
#include "Matrices.hlsli"

LitVertex main(MeshVertex input)
{
    const float4 position = float4(input.Position, 1.0);
    LitVertex output;
    output.PositionVS = mul(position, ModelViewMatrix).xyz;
    output.NormalVS = mul(float4(input.Normal, 0.0), InverseTransposeModelViewMatrix).xyz;
    output.TangentVS = mul(float4(input.Tangent, 0.0), ModelViewMatrix).xyz;
    output.BitangentVS = mul(float4(input.Bitangent, 0.0), ModelViewMatrix).xyz;
    output.TexCoord = input.TexCoord.xy;
    output.ShadowCoord = mul(mul(position, ModelMatrix), ShadowTransform);
    output.Position = mul(position, ModelViewProjectionMatrix);
    return output;
}
