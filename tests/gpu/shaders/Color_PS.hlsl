// The interpolated colour.
float4 main(float4 color : COLOR) : SV_Target
{
    return color;
}
