// The lit effect with lighting off: the diffuse colour or texture as it is, fogged.
#include "LitSurface.hlsli"
#include "LitVertex.hlsli"

float4 main(LitVertex input) : SV_Target
{
    return FinishColor(DiffuseColor(input.TexCoord), SurfaceOpacity(input.TexCoord), input.PositionVS);
}
