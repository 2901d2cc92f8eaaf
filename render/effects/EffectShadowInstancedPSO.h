#pragma once

#include "events/GameTimerDelta.h"
#include "render/effects/EffectRecords.h"

#include <cstdint>
#include <memory>

class CommandList;
class Device;
class GraphicsPipelineState;
class MeshManager;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class ShadowManager;
class VertexShader;

// Depth-only instanced drawing of every instancing group into the shadow map with "BaseInstanced_VS.cso";
// every mesh casts a shadow, transparent or not. Groups without nodes are skipped.
class EffectShadowInstancedPSO
{
public:
    static constexpr uint32_t kDirtyPassData = 0x01;

    // shadowManager must hold a shadow camera.
    EffectShadowInstancedPSO(std::shared_ptr<Device> device, std::shared_ptr<ShadowManager> shadowManager);
    ~EffectShadowInstancedPSO();
    EffectShadowInstancedPSO(const EffectShadowInstancedPSO&) = delete;
    EffectShadowInstancedPSO& operator=(const EffectShadowInstancedPSO&) = delete;

    void SetMeshManager(const std::shared_ptr<MeshManager>& meshManager);
    void SetViewMatrix(const Mat4& matrix);
    void SetProjectionMatrix(const Mat4& matrix);
    void SetDepthRange(float nearZ, float farZ);
    void SetRenderTargetSize(float width, float height);

    void DrawInstances(CommandList& commandList, const GameTimerDelta& timer);

    uint32_t GetDirtyFlags() const { return dirtyFlags; }

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    std::shared_ptr<MeshManager> meshManager;
    std::shared_ptr<ShadowManager> shadowManager;
    // Made as the lit effects make theirs; no draw of this effect binds it.
    std::shared_ptr<ShaderResourceView> defaultTextureView;
    Mat4 view = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    PassSizes sizes;
    uint32_t dirtyFlags = kDirtyPassData;
};
