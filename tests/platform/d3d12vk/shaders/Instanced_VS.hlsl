// Places one quad per instance: SV_InstanceID indexes a structured buffer of placements and colours.
struct Instance
{
    float4 ScaleOffset; // xy scale, zw offset
    float4 Color;
};
StructuredBuffer<Instance> Instances : register(t0);

struct VertexIn
{
    float3 Position : POSITION;
    float2 TexCoord : TEXCOORD;
};

struct VertexOut
{
    float4 Color : COLOR;
    float4 Position : SV_Position;
};

VertexOut main(VertexIn v, uint instance : SV_InstanceID)
{
    const Instance placed = Instances[instance];
    VertexOut o;
    o.Position = float4(v.Position.xy * placed.ScaleOffset.xy + placed.ScaleOffset.zw, v.Position.z, 1.0f);
    o.Color = placed.Color;
    return o;
}
