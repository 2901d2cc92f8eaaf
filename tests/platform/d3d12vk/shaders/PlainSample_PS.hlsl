// Ordinary sampling through whatever sampler the root signature puts at s0, one texel per pixel
// of a 2×2 target.
Texture2D ColorTexture : register(t0);
SamplerState ColorSampler : register(s0);

float4 main(float4 vertexValue : VALUE, float4 position : SV_Position) : SV_Target
{
    return ColorTexture.Sample(ColorSampler, position.xy / 2.0f);
}
