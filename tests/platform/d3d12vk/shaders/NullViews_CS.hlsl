// Reads one value through every kind of view a null descriptor may stand for; Direct3D 12 gives
// zeros for each. Slot n of the output holds what register tn (then u0, then b0) read.
struct Constants
{
    float4 Value;
};
ConstantBuffer<Constants> NullCB : register(b0);
Texture2D<float4> Color2D : register(t0);
Texture2DArray<float4> ColorArray : register(t1);
TextureCube<float4> ColorCube : register(t2);
Texture3D<float4> Color3D : register(t3);
Texture2D<uint4> Unsigned2D : register(t4);
Texture2D<int4> Signed2D : register(t5);
Texture2D<float> Depth2D : register(t6);
Texture2D<float4> Depth24 : register(t7);
Buffer<float4> TypedBuffer : register(t8);
Buffer<uint4> UnsignedBuffer : register(t9);
StructuredBuffer<float4> Structured : register(t10);
RWTexture2D<float4> Storage2D : register(u0);
RWStructuredBuffer<float4> Results : register(u1);
SamplerState PointSampler : register(s0);
SamplerComparisonState CompareSampler : register(s1);

[numthreads(1, 1, 1)]
void main()
{
    const float2 uv = float2(0.5f, 0.5f);
    Results[0] = Color2D.SampleLevel(PointSampler, uv, 0);
    Results[1] = ColorArray.SampleLevel(PointSampler, float3(uv, 0), 0);
    Results[2] = ColorCube.SampleLevel(PointSampler, float3(1, 0, 0), 0);
    Results[3] = Color3D.SampleLevel(PointSampler, float3(uv, 0.5f), 0);
    Results[4] = float4(Unsigned2D.Load(int3(0, 0, 0)));
    Results[5] = float4(Signed2D.Load(int3(0, 0, 0)));
    // glslang splits a texture read both with and without comparison into two bindings, so each
    // depth-format slot is read one way.
    Results[6] = float4(Depth2D.SampleCmpLevelZero(CompareSampler, uv, 0.5f), 0, 0, 0);
    Results[7] = Depth24.SampleLevel(PointSampler, uv, 0);
    Results[8] = TypedBuffer.Load(0);
    Results[9] = float4(UnsignedBuffer.Load(0));
    Results[10] = Structured[0];
    Results[11] = Storage2D.Load(int2(0, 0));
    Results[12] = NullCB.Value;
}
