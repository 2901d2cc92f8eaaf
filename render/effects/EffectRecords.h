#pragma once

#include "events/GameTimerDelta.h"
#include "math/Matrix.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

// The constant records the effects upload. Each mirrors a record of shaders/*.hlsli; the static_asserts pin
// the byte layout both sides rely on.

// "MatricesCB" of the lit effect (all five) and of the shadow effect (the first four, 256 bytes).
struct MatricesCB
{
    Mat4 ModelMatrix;
    Mat4 ModelViewMatrix;
    Mat4 InverseTransposeModelViewMatrix;
    Mat4 ModelViewProjectionMatrix;
    Mat4 ShadowTransform;
};
static_assert(sizeof(MatricesCB) == 320);
static_assert(offsetof(MatricesCB, ShadowTransform) == 256);
inline constexpr size_t kShadowMatricesCBSize = offsetof(MatricesCB, ShadowTransform);

// "gPerPassData" of the instanced effects; the shadow effect uploads the first 416 bytes.
struct PerPassData
{
    Mat4 ViewMatrix;
    Mat4 InverseViewTransposed;
    Mat4 ProjectionMatrix;
    Mat4 InverseProjectionTransposed;
    Mat4 ViewProjectionMatrix;
    Mat4 InverseViewProjectionTransposed;
    float RenderTargetSize[2] = {};
    float InverseRenderTargetSize[2] = {};
    float NearZ = 0.0f;
    float FarZ = 0.0f;
    float TotalTime = 0.0f;
    float DeltaTime = 0.0f;
    Mat4 ShadowTransformTransposed;
};
static_assert(sizeof(PerPassData) == 480);
static_assert(offsetof(PerPassData, RenderTargetSize) == 384);
static_assert(offsetof(PerPassData, NearZ) == 400);
static_assert(offsetof(PerPassData, TotalTime) == 408);
static_assert(offsetof(PerPassData, ShadowTransformTransposed) == 416);
inline constexpr size_t kShadowPerPassDataSize = offsetof(PerPassData, ShadowTransformTransposed);

// "LightPropertiesCB": how many records each light array holds.
struct LightProperties
{
    uint32_t NumPointLights = 0;
    uint32_t NumSpotLights = 0;
    uint32_t NumDirectionalLights = 0;
};
static_assert(sizeof(LightProperties) == 12);

// The six fog constants.
struct FogProperties
{
    Vec4 FogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float FogStart = 1.0f;
    float FogRange = 10.0f;
};
static_assert(offsetof(FogProperties, FogStart) == 16);
static_assert(offsetof(FogProperties, FogRange) == 20);
inline constexpr uint32_t kFogPropertiesConstants = 6;

// The inputs of PerPassData besides the matrices.
struct PassSizes
{
    float width = 0.0f;
    float height = 0.0f;
    float nearZ = 0.0f;
    float farZ = 0.0f;
};

// What the effects compute from their inputs, kept free of any device so it can be checked on its own.
MatricesCB MakeMatricesCB(const Mat4& model, const Mat4& view, const Mat4& projection,
                          const Mat4& shadowTransform);
PerPassData MakePerPassData(const Mat4& view, const Mat4& projection, const PassSizes& sizes,
                            const GameTimerDelta& timer, const Mat4& shadowTransform);
// Nanoseconds as seconds: the count converted to double, divided by 1e9, then narrowed to float.
float SecondsFromNanoseconds(int64_t nanoseconds);
