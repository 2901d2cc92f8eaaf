// Depth of one non-instanced mesh for the shadow map; the shadow effect binds MatricesCB without its shadow
// transform.
#define WITHOUT_SHADOW_TRANSFORM
#include "LitVertex.hlsli"
#include "Matrices.hlsli"

float4 main(MeshVertex input) : SV_Position
{
    return mul(float4(input.Position, 1.0), ModelViewProjectionMatrix);
}
