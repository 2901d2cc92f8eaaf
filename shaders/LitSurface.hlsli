// Shading shared by the lit pixel shaders: Blinn-Phong in view space with every material texture its bit
// announces, point, spot and directional lights each with its ambient term, a percentage-closer shadow from
// the shadow-map copy, linear fog, and the final encoding for the R8G8B8A8_UNORM target.
//
// Colours are combined in linear space: textures loaded as sRGB are decoded by their views, and the result
// is encoded to sRGB before it is written, so a fully lit texel shows as authored. The fog colour is the
// world's display colour (the one the background is cleared to), so it is decoded before mixing and a fully
// fogged surface shows exactly that colour.
#ifndef LIT_SURFACE_HLSLI
#define LIT_SURFACE_HLSLI

#include "Fog.hlsli"
#include "Lights.hlsli"
#include "Material.hlsli"

struct SurfaceInput
{
    float3 PositionVS;
    float3 NormalVS;
    float3 TangentVS;
    float3 BitangentVS;
    float2 TexCoord;
    float4 ShadowCoord; // shadow-map texture coordinates and depth, before the divide by w
    bool FrontFace;
};

// Texture lookups that stay cheap whatever a pixel's coordinates are. The helper pixels of a quad that
// straddles a nearly edge-on triangle extrapolate its coordinates, which can then be enormous or not finite,
// and an anisotropic filter that walks its whole footprint (lavapipe's does) turns such a coordinate into a
// loop of billions of texels, on a pixel nobody sees. Every material texture wraps, so the fractional part
// reads the same texels; gradients of more than one whole texture per pixel already select the smallest
// mip; a coordinate or gradient that is not finite reads as zero.
float2 WrappedCoordinate(float2 uv)
{
    return all(abs(uv) < 1.0e6) ? uv - floor(uv) : 0.0;
}

float2 BoundedGradient(float2 gradient)
{
    return abs(gradient) <= 1.0 ? gradient : (abs(gradient) > 1.0 ? sign(gradient) : 0.0);
}

float4 SampleSurface(Texture2D surfaceTexture, float2 uv)
{
    return surfaceTexture.SampleGrad(TextureSampler, WrappedCoordinate(uv), BoundedGradient(ddx(uv)),
                                     BoundedGradient(ddy(uv)));
}

float4 SampleSurface(Texture2D surfaceTexture, float2 uv, int2 offset)
{
    return surfaceTexture.SampleGrad(TextureSampler, WrappedCoordinate(uv), BoundedGradient(ddx(uv)),
                                     BoundedGradient(ddy(uv)), offset);
}

float3 SRGBToLinear(float3 c)
{
    return c <= 0.04045 ? c / 12.92 : pow(abs((c + 0.055) / 1.055), 2.4);
}

float3 LinearToSRGB(float3 c)
{
    c = saturate(c);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(abs(c), 1.0 / 2.4) - 0.055;
}

// A texture tints its colour; a colour left black takes the texture as it is.
float3 Modulate(float3 color, float3 texel)
{
    return any(color != 0.0) ? color * texel : texel;
}

// The fraction of the light's reach left after 1 / (c + l·d + q·d²); no attenuation set means none.
float Attenuation(float constantTerm, float linearTerm, float quadraticTerm, float distance)
{
    const float denominator = constantTerm + linearTerm * distance + quadraticTerm * distance * distance;
    return denominator > 0.0 ? 1.0 / denominator : 1.0;
}

// 1 inside the cone, 0 outside, smooth over the outer half of the angle.
float SpotCone(float halfAngleDegrees, float3 spotDirection, float3 toLight)
{
    const float cosOuter = cos(radians(halfAngleDegrees));
    const float cosInner = lerp(cosOuter, 1.0, 0.5);
    const float cosAngle = dot(-toLight, spotDirection);
    const float t = saturate((cosAngle - cosOuter) / max(cosInner - cosOuter, 1e-4));
    return t * t * (3.0 - 2.0 * t);
}

struct LightSum
{
    float3 Ambient;
    float3 Diffuse;
    float3 Specular;
};

// One light's share: its ambient term scaled by ambientScale (attenuation), its diffuse and specular terms by
// directScale (attenuation, cone, shadow).
void AddLight(inout LightSum sum, float3 color, float3 ambient, float ambientScale, float directScale, float3 N,
              float3 L, float3 V, float specularPower)
{
    const float nDotL = dot(N, L);
    const float3 H = normalize(L + V);
    const float specular = nDotL > 0.0 ? pow(max(dot(N, H), 1e-6), specularPower) : 0.0;
    sum.Ambient += ambient * ambientScale;
    sum.Diffuse += color * saturate(nDotL) * directScale;
    sum.Specular += color * specular * directScale;
}

// Percentage-closer filtering of the shadow-map copy: a 3×3 box of bilinear 2×2 comparisons over 4×4 texels,
// each texel lit when the surface is no deeper than what the map stored (the map's LESS_EQUAL). The surface's
// depth is carried to each texel's centre along its own slope in the map (found from the screen derivatives),
// so a surface slanted to the light does not shadow itself across the filter's width. Positions outside the
// map are lit.
float ShadowFactor(float4 shadowCoord)
{
    if (!HasTexture(kShadowTextureBit))
    {
        return 1.0;
    }
    const float3 p = shadowCoord.xyz / shadowCoord.w;
    const float3 dx = ddx(p);
    const float3 dy = ddy(p);
    const float determinant = dx.x * dy.y - dx.y * dy.x;
    float2 depthSlope = 0.0;
    if (abs(determinant) > 1e-12)
    {
        depthSlope = float2(dx.z * dy.y - dx.y * dy.z, dx.x * dy.z - dx.z * dy.x) / determinant;
    }
    if (shadowCoord.w <= 0.0 || any(p.xy < 0.0) || any(p.xy > 1.0) || p.z < 0.0 || p.z > 1.0)
    {
        return 1.0;
    }
    uint width;
    uint height;
    ShadowTexture.GetDimensions(width, height);
    const float2 size = float2(width, height);
    const float2 t = p.xy * size - 0.5;
    const float2 base = floor(t);
    const float2 f = t - base;
    const float weightsX[4] = {1.0 - f.x, 1.0, 1.0, f.x};
    const float weightsY[4] = {1.0 - f.y, 1.0, 1.0, f.y};
    const int2 last = int2(width, height) - 1;
    // A surface seen edge-on from the light has an unbounded slope; its correction stays within a small depth.
    const float correctionLimit = 0.05;
    float lit = 0.0;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int2 offset = int2(x - 1, y - 1);
            const int2 texel = clamp(int2(base) + offset, int2(0, 0), last);
            const float2 centre = (base + offset + 0.5) / size;
            const float correction = clamp(dot(depthSlope, centre - p.xy), -correctionLimit, correctionLimit);
            const float stored = ShadowTexture.Load(int3(texel, 0));
            lit += p.z + correction <= stored ? weightsX[x] * weightsY[y] : 0.0;
        }
    }
    return lit / 9.0;
}

// The view-space normal, with the normal map (or, without one, the bump map) applied.
float3 SurfaceNormal(SurfaceInput input)
{
    float3 N = normalize(input.NormalVS);
    if (!input.FrontFace)
    {
        N = -N;
    }
    const bool hasTangentFrame = dot(input.TangentVS, input.TangentVS) > 0.0 &&
                                 dot(input.BitangentVS, input.BitangentVS) > 0.0;
    if (!hasTangentFrame)
    {
        return N;
    }
    const float3x3 tangentToView = float3x3(normalize(input.TangentVS), normalize(input.BitangentVS), N);
    if (HasTexture(kNormalTextureBit))
    {
        float3 texel = SampleSurface(NormalTexture, input.TexCoord).xyz;
        if (HasTexture(kInvertNormalYBit))
        {
            texel.y = 1.0 - texel.y;
        }
        return normalize(mul(texel * 2.0 - 1.0, tangentToView));
    }
    if (HasTexture(kBumpTextureBit))
    {
        // Heights in [-1, 1] one texel apart give the surface's slope along the tangent and bitangent.
        const float height = SampleSurface(BumpTexture, input.TexCoord).r;
        const float heightU = SampleSurface(BumpTexture, input.TexCoord, int2(1, 0)).r;
        const float heightV = SampleSurface(BumpTexture, input.TexCoord, int2(0, 1)).r;
        const float2 slope = 2.0 * float2(heightU - height, heightV - height) * Material.BumpIntensity;
        return normalize(mul(float3(-slope, 1.0), tangentToView));
    }
    return N;
}

float3 DiffuseColor(float2 texCoord)
{
    float3 diffuse = Material.Diffuse.rgb;
    if (HasTexture(kDiffuseTextureBit))
    {
        diffuse = Modulate(diffuse, SampleSurface(DiffuseTexture, texCoord).rgb);
    }
    return diffuse;
}

float SurfaceOpacity(float2 texCoord)
{
    float opacity = Material.Opacity;
    if (HasTexture(kOpacityTextureBit))
    {
        opacity *= SampleSurface(OpacityTexture, texCoord).r;
    }
    if (HasTexture(kDiffuseTextureBit))
    {
        opacity *= SampleSurface(DiffuseTexture, texCoord).a;
    }
    return opacity;
}

// Linear colour to the target's encoding, after the fog.
float4 FinishColor(float3 color, float opacity, float3 positionVS)
{
    const float fog = FogAmount(length(positionVS));
    return float4(LinearToSRGB(lerp(color, SRGBToLinear(FogColor.rgb), fog)), opacity);
}

float4 ShadeLit(SurfaceInput input)
{
    const float2 uv = input.TexCoord;
    const float3 diffuse = DiffuseColor(uv);

    float3 emissive = Material.Emissive.rgb;
    if (HasTexture(kEmissiveTextureBit))
    {
        emissive = Modulate(emissive, SampleSurface(EmissiveTexture, uv).rgb);
    }
    float3 ambient = Material.Ambient.rgb;
    if (HasTexture(kAmbientTextureBit))
    {
        ambient = Modulate(ambient, SampleSurface(AmbientTexture, uv).rgb);
    }
    // Most models leave the ambient colour black: the surface then reflects ambient light as it does diffuse.
    if (!any(ambient != 0.0))
    {
        ambient = diffuse;
    }
    float3 specular = Material.Specular.rgb;
    if (HasTexture(kSpecularTextureBit))
    {
        specular = Modulate(specular, SampleSurface(SpecularTexture, uv).rgb);
    }
    float specularPower = Material.SpecularPower;
    if (HasTexture(kSpecularPowerTextureBit))
    {
        specularPower *= SampleSurface(SpecularPowerTexture, uv).r;
    }
    specularPower = max(specularPower, 1.0);

    const float3 N = SurfaceNormal(input);
    const float3 V = normalize(-input.PositionVS);
    LightSum sum;
    sum.Ambient = 0.0;
    sum.Diffuse = 0.0;
    sum.Specular = 0.0;

    for (uint i = 0; i < NumPointLights; ++i)
    {
        const PointLight light = PointLights[i];
        const float3 toLight = light.PositionVS.xyz - input.PositionVS;
        const float distance = length(toLight);
        const float3 L = distance > 0.0 ? toLight / distance : N;
        const float attenuation = Attenuation(light.ConstantAttenuation, light.LinearAttenuation,
                                              light.QuadraticAttenuation, distance);
        AddLight(sum, light.Color.rgb, light.Ambient, attenuation, attenuation, N, L, V, specularPower);
    }
    for (uint j = 0; j < NumSpotLights; ++j)
    {
        const SpotLight light = SpotLights[j];
        const float3 toLight = light.PositionVS.xyz - input.PositionVS;
        const float distance = length(toLight);
        const float3 L = distance > 0.0 ? toLight / distance : N;
        const float attenuation = Attenuation(light.ConstantAttenuation, light.LinearAttenuation,
                                              light.QuadraticAttenuation, distance);
        const float3 spotDirection = normalize(light.DirectionVS.xyz);
        const float cone = SpotCone(light.SpotAngle, spotDirection, L);
        AddLight(sum, light.Color.rgb, light.Ambient, attenuation, attenuation * cone, N, L, V, specularPower);
    }
    // The shadow map belongs to the sun: the shadow camera is an orthographic view fitted around the scene,
    // which is how a directional light is cast, so only directional light is shadowed.
    const float shadow = ShadowFactor(input.ShadowCoord);
    for (uint k = 0; k < NumDirectionalLights; ++k)
    {
        const DirectionalLight light = DirectionalLights[k];
        const float3 L = -normalize(light.DirectionVS.xyz);
        AddLight(sum, light.Color.rgb, light.Ambient, 1.0, shadow, N, L, V, specularPower);
    }

    const float3 color = emissive + ambient * sum.Ambient + diffuse * sum.Diffuse + specular * sum.Specular;
    return FinishColor(color, SurfaceOpacity(uv), input.PositionVS);
}

#endif
