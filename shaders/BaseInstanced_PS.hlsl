// The lit instanced pass: the shadow-map coordinates come from the world position through gPerPassData's
// transposed shadow transform.
#include "LitSurface.hlsli"
#include "LitVertex.hlsli"
#include "PerPassData.hlsli"

float4 main(InstancedVertex input, bool frontFace : SV_IsFrontFace) : SV_Target
{
    SurfaceInput surface;
    surface.PositionVS = input.PositionVS;
    surface.NormalVS = input.NormalVS;
    surface.TangentVS = input.TangentVS;
    surface.BitangentVS = input.BitangentVS;
    surface.TexCoord = input.TexCoord;
    surface.ShadowCoord = mul(gShadowTransformTransposed, float4(input.PositionWS, 1.0));
    surface.FrontFace = frontFace;
    return ShadeLit(surface);
}
