// Texel (0, 0) of the table's texture, scaled by the root constants, plus the root CBV's tint.
cbuffer Tint : register(b0)
{
    float4 tint;
};

cbuffer Scale : register(b1)
{
    float4 scale;
};

Texture2D<float4> Source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target
{
    return Source.Load(int3(0, 0, 0)) * scale + tint;
}
