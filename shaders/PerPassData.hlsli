// "gPerPassData" of the instanced effects (render/effects/EffectRecords.h). Matrices are row_major as in
// Matrices.hlsli.
#ifndef PER_PASS_DATA_HLSLI
#define PER_PASS_DATA_HLSLI

cbuffer gPerPassData : register(b0)
{
    row_major float4x4 gView;
    row_major float4x4 gInverseViewTransposed;
    row_major float4x4 gProjection;
    row_major float4x4 gInverseProjectionTransposed;
    row_major float4x4 gViewProjection;
    row_major float4x4 gInverseViewProjectionTransposed;
    float2 gRenderTargetSize;
    float2 gInverseRenderTargetSize;
    float gNearZ;
    float gFarZ;
    float gTotalTime;
    float gDeltaTime;
#ifndef WITHOUT_SHADOW_TRANSFORM
    // The shadow pass binds only the 416 bytes above, so a shader it runs must not declare this.
    row_major float4x4 gShadowTransformTransposed;
#endif
};

#endif
