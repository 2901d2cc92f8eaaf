// The six fog constants at b2.
#ifndef FOG_HLSLI
#define FOG_HLSLI

cbuffer FogPropertiesCB : register(b2)
{
    float4 FogColor;
    float FogStart;
    float FogRange;
};

// Linear fog over the distance from the eye: none up to FogStart, all fog from FogStart + FogRange on.
float FogAmount(float distance)
{
    if (FogRange <= 0.0)
    {
        return distance >= FogStart ? 1.0 : 0.0;
    }
    return saturate((distance - FogStart) / FogRange);
}

#endif
