// Texture colour times the root-constant tint, plus a palette entry wherever the depth texture
// passes the comparison against 0.5.
struct Tint
{
    float4 Color;
};
ConstantBuffer<Tint> TintCB : register(b1);
StructuredBuffer<float4> Palette : register(t0);
Texture2D ColorTexture : register(t1);
Texture2D<float> DepthTexture : register(t2);
SamplerState PointSampler : register(s0);
SamplerComparisonState CompareSampler : register(s1);

float4 main(float2 uv : TEXCOORD) : SV_Target
{
    const float passed = DepthTexture.SampleCmpLevelZero(CompareSampler, uv, 0.5f);
    return ColorTexture.Sample(PointSampler, uv) * TintCB.Color + Palette[1] * passed;
}
