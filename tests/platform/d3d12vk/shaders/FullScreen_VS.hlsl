// One triangle over the whole target; its b0 constants travel to the pixel shader.
struct Values
{
    float4 Value;
};
ConstantBuffer<Values> VertexCB : register(b0);

struct VertexOut
{
    float4 Value : VALUE;
    float4 Position : SV_Position;
};

VertexOut main(uint id : SV_VertexID)
{
    VertexOut o;
    const float2 corner = float2((id << 1) & 2, id & 2);
    o.Position = float4(corner * 2.0f - 1.0f, 0.0f, 1.0f);
    o.Value = VertexCB.Value;
    return o;
}
