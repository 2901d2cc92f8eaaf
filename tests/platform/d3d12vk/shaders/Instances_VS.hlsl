// Instance i covers column i of a four-pixel row, coloured by entry i of the structured buffer.
StructuredBuffer<float4> Colors : register(t0);

struct VertexOut
{
    float4 Color : COLOR;
    float4 Position : SV_Position;
};

VertexOut main(uint vertexId : SV_VertexID, uint instanceId : SV_InstanceID)
{
    const float2 corners[6] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 0), float2(1, 1), float2(0, 1)};
    const float2 corner = corners[vertexId];
    VertexOut o;
    o.Position = float4(-1.0f + (instanceId + corner.x) * 0.5f, corner.y * 2.0f - 1.0f, 0.0f, 1.0f);
    o.Color = Colors[instanceId];
    return o;
}
