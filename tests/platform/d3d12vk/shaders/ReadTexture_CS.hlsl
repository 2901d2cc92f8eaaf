// Reads an 8x8 grid of a texture into a buffer, for tests of what views and samplers return.
// Mode 0 loads texels of mip Lod (clamped to that mip's size), mode 1 samples at Lod, mode 2
// samples with the gradients (Gradient.x across, Gradient.y down, in texture coordinates).
struct Read
{
    float2 Gradient;
    float Lod;
    uint Mode;
};
ConstantBuffer<Read> ReadCB : register(b0);
Texture2D<float4> Source : register(t0);
SamplerState Sampler : register(s0);
RWStructuredBuffer<float4> Texels : register(u0);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    const float2 uv = (float2(id.xy) + 0.5f) / 8.0f;
    float4 value;
    if (ReadCB.Mode == 0)
    {
        uint width;
        uint height;
        uint levels;
        Source.GetDimensions(uint(ReadCB.Lod), width, height, levels);
        value = Source.Load(int3(min(id.xy, uint2(width - 1, height - 1)), int(ReadCB.Lod)));
    }
    else if (ReadCB.Mode == 1)
    {
        value = Source.SampleLevel(Sampler, uv, ReadCB.Lod);
    }
    else
    {
        value = Source.SampleGrad(Sampler, uv, float2(ReadCB.Gradient.x, 0), float2(0, ReadCB.Gradient.y));
    }
    Texels[id.y * 8 + id.x] = value;
}
