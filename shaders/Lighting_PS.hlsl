// The lit effect with lighting on.
#include "LitSurface.hlsli"
#include "LitVertex.hlsli"

float4 main(LitVertex input, bool frontFace : SV_IsFrontFace) : SV_Target
{
    SurfaceInput surface;
    surface.PositionVS = input.PositionVS;
    surface.NormalVS = input.NormalVS;
    surface.TangentVS = input.TangentVS;
    surface.BitangentVS = input.BitangentVS;
    surface.TexCoord = input.TexCoord;
    surface.ShadowCoord = input.ShadowCoord;
    surface.FrontFace = frontFace;
    return ShadeLit(surface);
}
