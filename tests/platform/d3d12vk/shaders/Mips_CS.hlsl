// Writes four mip levels at once: level k gets (0.2 k, green from the root constants, 0, 1).
struct Fill
{
    float Green;
};
ConstantBuffer<Fill> FillCB : register(b0);
RWTexture2D<float4> Mip0 : register(u0);
RWTexture2D<float4> Mip1 : register(u1);
RWTexture2D<float4> Mip2 : register(u2);
RWTexture2D<float4> Mip3 : register(u3);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    Mip0[id.xy] = float4(0.0f, FillCB.Green, 0.0f, 1.0f);
    if ((id.x & 1) == 0 && (id.y & 1) == 0)
    {
        Mip1[id.xy >> 1] = float4(0.2f, FillCB.Green, 0.0f, 1.0f);
    }
    if ((id.x & 3) == 0 && (id.y & 3) == 0)
    {
        Mip2[id.xy >> 2] = float4(0.4f, FillCB.Green, 0.0f, 1.0f);
    }
    if ((id.x & 7) == 0 && (id.y & 7) == 0)
    {
        Mip3[id.xy >> 3] = float4(0.6f, FillCB.Green, 0.0f, 1.0f);
    }
}
