// The colour the vertex shader passes on.
float4 main(float4 color : COLOR) : SV_Target
{
    return color;
}
