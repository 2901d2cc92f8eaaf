// One colour from the root constants (blending, culling and depth-bias tests).
struct Solid
{
    float4 Color;
};
ConstantBuffer<Solid> SolidCB : register(b1);

float4 main(float2 uv : TEXCOORD) : SV_Target
{
    return SolidCB.Color;
}
