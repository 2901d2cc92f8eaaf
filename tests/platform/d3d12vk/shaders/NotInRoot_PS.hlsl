// Reads a texture from register t7, which the test's root signature does not provide.
Texture2D Missing : register(t7);
SamplerState PointSampler : register(s0);

float4 main(float2 uv : TEXCOORD) : SV_Target
{
    return Missing.Sample(PointSampler, uv);
}
