// The debug GUI's pixels: the vertex colour times the font atlas texel. s0 is declared in the root
// signature as a comparison sampler; it is read here with an ordinary Sample, as its plain filter.
SamplerState sampler0 : register(s0);
Texture2D DiffuseTexture : register(t0);

struct PixelInput
{
    float4 Color : COLOR0;
    float2 TexCoord : TEXCOORD0;
};

float4 main(PixelInput input) : SV_Target
{
    return input.Color * DiffuseTexture.Sample(sampler0, input.TexCoord);
}
