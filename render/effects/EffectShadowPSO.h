#pragma once

#include "math/Matrix.h"

#include <cstdint>
#include <memory>

class CommandList;
class Device;
class GraphicsPipelineState;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class ShadowManager;
class VertexShader;

// Depth-only drawing of one non-instanced mesh into the shadow map with "BasicShadow_VS.cso"; the depth bias
// comes from the shadow manager's first shadow camera at construction.
class EffectShadowPSO
{
public:
    static constexpr uint32_t kDirtyMatrices = 0x01;

    // shadowManager must hold a shadow camera.
    EffectShadowPSO(std::shared_ptr<Device> device, std::shared_ptr<ShadowManager> shadowManager);
    ~EffectShadowPSO();
    EffectShadowPSO(const EffectShadowPSO&) = delete;
    EffectShadowPSO& operator=(const EffectShadowPSO&) = delete;

    void SetModelMatrix(const Mat4& matrix);
    void SetViewMatrix(const Mat4& matrix);
    void SetProjectionMatrix(const Mat4& matrix);
    void Apply(CommandList& commandList);

    uint32_t GetDirtyFlags() const { return dirtyFlags; }

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    std::shared_ptr<ShadowManager> shadowManager;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    std::shared_ptr<ShaderResourceView> defaultTextureView;
    Mat4 model = Mat4::Identity();
    Mat4 view = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    uint32_t dirtyFlags = kDirtyMatrices;
};
