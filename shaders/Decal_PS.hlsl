// The lit effect with lighting and decal on: drawn without back-face culling, so a back face is lit from its
// own side, and texels the opacity leaves less than half covered are cut out.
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
    clip(SurfaceOpacity(input.TexCoord) - 0.5);
    return ShadeLit(surface);
}
