// Element 0 of three root structured buffers with records of 12, 80 and 112 bytes (the sizes of
// the scene's small and light records), one channel each, plus the root CBV's tint.
struct Small
{
    float X;
    float Y;
    float Z;
};

struct Medium
{
    float4 Fields[5];
};

struct Large
{
    float4 Fields[7];
};

cbuffer Tint : register(b0)
{
    float4 tint;
};

StructuredBuffer<Small> Smalls : register(t0);
StructuredBuffer<Medium> Mediums : register(t1);
StructuredBuffer<Large> Larges : register(t2);

float4 main(float4 position : SV_Position) : SV_Target
{
    return float4(Smalls[0].Z, Mediums[0].Fields[4].w, Larges[0].Fields[6].w, 0.0f) + tint;
}
