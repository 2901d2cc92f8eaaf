// Its own b0 constants in red and green, the vertex stage's b0 constants in blue and alpha.
struct Values
{
    float4 Value;
};
ConstantBuffer<Values> PixelCB : register(b0);

float4 main(float4 vertexValue : VALUE) : SV_Target
{
    return float4(PixelCB.Value.xy, vertexValue.xy);
}
