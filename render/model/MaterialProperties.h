#pragma once

#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

// The lit effects upload this byte image as their material constant buffer; the shaders' copy of the record
// has to match it field for field.
struct alignas(16) MaterialProperties
{
    Vec4 Diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 Specular{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 Emissive{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 Ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 Reflectance{0.0f, 0.0f, 0.0f, 0.0f};
    float Opacity = 1.0f;
    float SpecularPower = 128.0f;
    float IndexOfRefraction = 1.45f;
    float BumpIntensity = 1.0f;
    uint32_t TextureFlags = 0;
    uint32_t Padding[3] = {};
};

static_assert(sizeof(MaterialProperties) == 112);
static_assert(alignof(MaterialProperties) == 16);
static_assert(offsetof(MaterialProperties, Diffuse) == 0);
static_assert(offsetof(MaterialProperties, Specular) == 16);
static_assert(offsetof(MaterialProperties, Emissive) == 32);
static_assert(offsetof(MaterialProperties, Ambient) == 48);
static_assert(offsetof(MaterialProperties, Reflectance) == 64);
static_assert(offsetof(MaterialProperties, Opacity) == 80);
static_assert(offsetof(MaterialProperties, SpecularPower) == 84);
static_assert(offsetof(MaterialProperties, IndexOfRefraction) == 88);
static_assert(offsetof(MaterialProperties, BumpIntensity) == 92);
static_assert(offsetof(MaterialProperties, TextureFlags) == 96);
