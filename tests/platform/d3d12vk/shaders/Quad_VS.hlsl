// Places a quad: position scaled and offset by the root constant buffer, depth given per vertex.
struct Transform
{
    float4 ScaleOffset; // xy scale, zw offset
};
ConstantBuffer<Transform> TransformCB : register(b0);

struct VertexIn
{
    float3 Position : POSITION;
    float2 TexCoord : TEXCOORD;
};

struct VertexOut
{
    float2 TexCoord : TEXCOORD;
    float4 Position : SV_Position;
};

VertexOut main(VertexIn v)
{
    VertexOut o;
    o.Position = float4(v.Position.xy * TransformCB.ScaleOffset.xy + TransformCB.ScaleOffset.zw, v.Position.z, 1.0f);
    o.TexCoord = v.TexCoord;
    return o;
}
