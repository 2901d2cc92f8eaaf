// The debug GUI's vertices (gui/GUI): 2D positions in display pixels, the font atlas coordinate and a
// packed colour, projected by the 16 root constants at b0 (rows as the CPU wrote them).
cbuffer vertexBufferProjectionMatrix : register(b0)
{
    row_major float4x4 ProjectionMatrix;
};

struct VertexInput
{
    float2 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
    float4 Color : COLOR0;
};

struct VertexOutput
{
    float4 Color : COLOR0;
    float2 TexCoord : TEXCOORD0;
    float4 Position : SV_Position;
};

VertexOutput main(VertexInput input)
{
    VertexOutput output;
    output.Position = mul(float4(input.Position, 0.0, 1.0), ProjectionMatrix);
    output.Color = input.Color;
    output.TexCoord = input.TexCoord;
    return output;
}
