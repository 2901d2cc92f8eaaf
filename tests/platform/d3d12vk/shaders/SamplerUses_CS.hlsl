// Reads one sampler register both ways: ordinary sampling of a colour texture and depth
// comparison of a depth texture against four reference depths.
Texture2D<float4> ColorTexture : register(t0);
Texture2D<float> DepthTexture : register(t1);
SamplerState PlainRead : register(s0);
SamplerComparisonState CompareRead : register(s0);
RWStructuredBuffer<float4> Results : register(u0);

[numthreads(4, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    const float2 uv = float2((id.x & 1) + 0.5f, (id.x >> 1) + 0.5f) * 0.5f;
    Results[id.x] = ColorTexture.SampleLevel(PlainRead, uv, 0.0f);
    const float reference = 0.1f + 0.2f * id.x;
    Results[4 + id.x] = DepthTexture.SampleCmpLevelZero(CompareRead, uv, reference).xxxx;
}
