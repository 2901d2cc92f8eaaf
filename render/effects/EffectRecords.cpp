/*
 * Turns matrices, sizes and timer counts into the constant records the effects upload. Products
 * run left to right, model then view then projection, so the factor order must stay.
 */
#include "render/effects/EffectRecords.h"

MatricesCB MakeMatricesCB(const Mat4& model, const Mat4& view, const Mat4& projection,
                          const Mat4& shadowTransform)
{
    MatricesCB matrices;
    matrices.ModelMatrix = model;
    matrices.ModelViewMatrix = model * view;
    // Normals need the inverse transpose to stay perpendicular to their surface under uneven
    // scale: a scale of (2, 1, 1) gives (0.5, 1, 1).
    matrices.InverseTransposeModelViewMatrix = Transpose(Inverse(matrices.ModelViewMatrix));
    matrices.ModelViewProjectionMatrix = matrices.ModelViewMatrix * projection;
    matrices.ShadowTransform = shadowTransform;
    return matrices;
}

PerPassData MakePerPassData(const Mat4& view, const Mat4& projection, const PassSizes& sizes,
                            const GameTimerDelta& timer, const Mat4& shadowTransform)
{
    PerPassData data;
    data.ViewMatrix = view;
    data.InverseViewTransposed = Transpose(Inverse(view));
    data.ProjectionMatrix = projection;
    data.InverseProjectionTransposed = Transpose(Inverse(projection));
    data.ViewProjectionMatrix = view * projection;
    data.InverseViewProjectionTransposed = Transpose(Inverse(data.ViewProjectionMatrix));
    data.RenderTargetSize[0] = sizes.width;
    data.RenderTargetSize[1] = sizes.height;
    data.InverseRenderTargetSize[0] = 1.0f / sizes.width;
    data.InverseRenderTargetSize[1] = 1.0f / sizes.height;
    data.NearZ = sizes.nearZ;
    data.FarZ = sizes.farZ;
    data.TotalTime = SecondsFromNanoseconds(timer.total);
    data.DeltaTime = SecondsFromNanoseconds(timer.delta);
    data.ShadowTransformTransposed = Transpose(shadowTransform);
    return data;
}

// The double keeps counts exact up to 2^53 nanoseconds, about 104 days, where a float would
// already round past 2^24; 1500000000 gives 1.5.
float SecondsFromNanoseconds(int64_t nanoseconds)
{
    return static_cast<float>(static_cast<double>(nanoseconds) / 1000000000.0);
}
