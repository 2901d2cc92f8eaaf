// "MatricesCB" of the lit and shadow effects (render/effects/EffectRecords.h). Every matrix of these records is
// declared row_major, so a matrix here holds exactly the rows the CPU wrote: one written "as is" transforms
// a row vector as mul(v, M); one written "transposed" transforms as mul(M, v).
#ifndef MATRICES_HLSLI
#define MATRICES_HLSLI

cbuffer MatricesCB : register(b0)
{
    row_major float4x4 ModelMatrix;
    row_major float4x4 ModelViewMatrix;
    row_major float4x4 InverseTransposeModelViewMatrix;
    row_major float4x4 ModelViewProjectionMatrix;
#ifndef WITHOUT_SHADOW_TRANSFORM
    // World space to shadow-map texture coordinates and depth; the shadow effect binds only the four above.
    row_major float4x4 ShadowTransform;
#endif
};

#endif
