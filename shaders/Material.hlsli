// "MaterialCB" (render/model/MaterialProperties.h), the material texture table t3–t13 and the texture
// sampler. A texture is read only when its bit in TextureFlags says the slot is filled.
#ifndef MATERIAL_HLSLI
#define MATERIAL_HLSLI

struct MaterialProperties
{
    float4 Diffuse;
    float4 Specular;
    float4 Emissive;
    float4 Ambient;
    float4 Reflectance;
    float Opacity;
    float SpecularPower;
    float IndexOfRefraction;
    float BumpIntensity;
    uint TextureFlags;
    uint Padding0;
    uint Padding1;
    uint Padding2;
};

cbuffer MaterialCB : register(b0, space1)
{
    MaterialProperties Material;
};

static const uint kAmbientTextureBit = 0x001;
static const uint kEmissiveTextureBit = 0x002;
static const uint kDiffuseTextureBit = 0x004;
static const uint kSpecularTextureBit = 0x008;
static const uint kSpecularPowerTextureBit = 0x010;
static const uint kNormalTextureBit = 0x020;
static const uint kBumpTextureBit = 0x040;
static const uint kOpacityTextureBit = 0x080;
static const uint kInvertNormalYBit = 0x400;
static const uint kShadowTextureBit = 0x800;

Texture2D AmbientTexture : register(t3);
Texture2D EmissiveTexture : register(t4);
Texture2D DiffuseTexture : register(t5);
Texture2D SpecularTexture : register(t6);
Texture2D SpecularPowerTexture : register(t7);
Texture2D NormalTexture : register(t8);
Texture2D BumpTexture : register(t9);
Texture2D OpacityTexture : register(t10);
Texture2D DisplacementTexture : register(t11);
Texture2D MetalnessTexture : register(t12);
// The R32_FLOAT copy of the shadow map: read texel by texel and compared here, since a colour format has no
// depth-comparison sampling.
Texture2D<float> ShadowTexture : register(t13);

SamplerState TextureSampler : register(s0);

bool HasTexture(uint bit)
{
    return (Material.TextureFlags & bit) != 0;
}

#endif
