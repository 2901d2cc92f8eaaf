// Writes up to four mip levels after SrcMipLevel in one pass. Each thread makes one texel of the
// first level written (a 2×2 box filter of the source, or a 3-tap one along an odd source side);
// the group then halves its 8×8 tile in shared memory for the following levels. The root
// signature's linear sampler is not needed: every source texel is read exactly.

#define BLOCK_SIZE 8

// Bit 0: the source width is odd; bit 1: the source height is odd.
#define WIDTH_ODD_HEIGHT_EVEN 1
#define WIDTH_EVEN_HEIGHT_ODD 2

cbuffer GenerateMipsCB : register(b0)
{
    uint SrcMipLevel;
    uint NumMipLevels;
    uint SrcDimension;
    uint IsSRGB;
    float2 TexelSize; // 1 / size of the first level written
};

Texture2D<float4> SrcMip : register(t0);

RWTexture2D<float4> OutMip1 : register(u0);
RWTexture2D<float4> OutMip2 : register(u1);
RWTexture2D<float4> OutMip3 : register(u2);
RWTexture2D<float4> OutMip4 : register(u3);

groupshared float gs_R[64];
groupshared float gs_G[64];
groupshared float gs_B[64];
groupshared float gs_A[64];

void StoreColor(uint index, float4 color)
{
    gs_R[index] = color.r;
    gs_G[index] = color.g;
    gs_B[index] = color.b;
    gs_A[index] = color.a;
}

float4 LoadColor(uint index)
{
    return float4(gs_R[index], gs_G[index], gs_B[index], gs_A[index]);
}

float3 SRGBToLinear(float3 x)
{
    return x <= 0.04045 ? x / 12.92 : pow(abs((x + 0.055) / 1.055), 2.4);
}

float3 LinearToSRGB(float3 x)
{
    return x < 0.0031308 ? 12.92 * x : 1.055 * pow(abs(x), 1.0 / 2.4) - 0.055;
}

// The views of an sRGB texture are UNORM views (storage views of sRGB formats do not exist), so
// the shader decodes what it reads and encodes what it writes; filtering works on linear values.
float4 Fetch(int2 position, int2 lastTexel)
{
    float4 color = SrcMip.Load(int3(min(position, lastTexel), SrcMipLevel));
    if (IsSRGB != 0)
    {
        color.rgb = SRGBToLinear(color.rgb);
    }
    return color;
}

float4 PackColor(float4 linearColor)
{
    if (IsSRGB != 0)
    {
        return float4(LinearToSRGB(linearColor.rgb), linearColor.a);
    }
    return linearColor;
}

bool Inside(RWTexture2D<float4> target, uint2 position)
{
    uint width;
    uint height;
    target.GetDimensions(width, height);
    return position.x < width && position.y < height;
}

[numthreads(BLOCK_SIZE, BLOCK_SIZE, 1)]
void main(uint3 DTid : SV_DispatchThreadID, uint GI : SV_GroupIndex)
{
    uint srcWidth;
    uint srcHeight;
    uint numLevels;
    SrcMip.GetDimensions(SrcMipLevel, srcWidth, srcHeight, numLevels);
    const int2 lastTexel = int2(srcWidth, srcHeight) - 1;

    // An even side takes the two source texels under the destination texel; an odd side takes
    // three with weights 1/4, 1/2, 1/4, so that every source texel counts.
    const float3 weightsX = (SrcDimension & WIDTH_ODD_HEIGHT_EVEN) != 0 ? float3(0.25, 0.5, 0.25) : float3(0.5, 0.5, 0.0);
    const float3 weightsY = (SrcDimension & WIDTH_EVEN_HEIGHT_ODD) != 0 ? float3(0.25, 0.5, 0.25) : float3(0.5, 0.5, 0.0);
    const int2 origin = int2(DTid.xy) * 2;

    float4 Src1 = (float4)0;
    [unroll] for (int y = 0; y < 3; ++y)
    {
        [unroll] for (int x = 0; x < 3; ++x)
        {
            const float weight = weightsX[x] * weightsY[y];
            if (weight > 0.0)
            {
                Src1 += weight * Fetch(origin + int2(x, y), lastTexel);
            }
        }
    }

    if (Inside(OutMip1, DTid.xy))
    {
        OutMip1[DTid.xy] = PackColor(Src1);
    }

    // NumMipLevels is the same for the whole dispatch, so every thread leaves together.
    if (NumMipLevels == 1)
    {
        return;
    }

    StoreColor(GI, Src1);
    GroupMemoryBarrierWithGroupSync();

    // Threads whose x and y are both even make the next level.
    if ((GI & 0x9) == 0)
    {
        float4 Src2 = LoadColor(GI + 0x01);
        float4 Src3 = LoadColor(GI + 0x08);
        float4 Src4 = LoadColor(GI + 0x09);
        Src1 = 0.25 * (Src1 + Src2 + Src3 + Src4);

        if (Inside(OutMip2, DTid.xy / 2))
        {
            OutMip2[DTid.xy / 2] = PackColor(Src1);
        }
        StoreColor(GI, Src1);
    }

    if (NumMipLevels == 2)
    {
        return;
    }

    GroupMemoryBarrierWithGroupSync();

    // Multiples of four in x and y.
    if ((GI & 0x1B) == 0)
    {
        float4 Src2 = LoadColor(GI + 0x02);
        float4 Src3 = LoadColor(GI + 0x10);
        float4 Src4 = LoadColor(GI + 0x12);
        Src1 = 0.25 * (Src1 + Src2 + Src3 + Src4);

        if (Inside(OutMip3, DTid.xy / 4))
        {
            OutMip3[DTid.xy / 4] = PackColor(Src1);
        }
        StoreColor(GI, Src1);
    }

    if (NumMipLevels == 3)
    {
        return;
    }

    GroupMemoryBarrierWithGroupSync();

    // The one thread at the origin of the tile.
    if (GI == 0)
    {
        float4 Src2 = LoadColor(GI + 0x04);
        float4 Src3 = LoadColor(GI + 0x20);
        float4 Src4 = LoadColor(GI + 0x24);
        Src1 = 0.25 * (Src1 + Src2 + Src3 + Src4);

        if (Inside(OutMip4, DTid.xy / 8))
        {
            OutMip4[DTid.xy / 8] = PackColor(Src1);
        }
    }
}
