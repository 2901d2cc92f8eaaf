// A typed UAV read and written, and an integer one used by an atomic.
RWTexture2D<float4> Image : register(u0);
RWTexture2D<uint> Counter : register(u1);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    Image[id.xy] = Image[id.xy] * 2.0f;
    uint previous;
    InterlockedAdd(Counter[uint2(0, 0)], 1, previous);
}
