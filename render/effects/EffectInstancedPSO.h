/*
 * Declares an effect that is configured through setters and then draws a whole set of instanced
 * groups in one call. Its dirty bits tell the draw which bindings to renew, and it shares
 * ownership of the device, managers and shadow map it is given.
 */
#pragma once

#include "events/GameTimerDelta.h"
#include "platform/win32/WinTypes.h"
#include "render/effects/EffectRecords.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>

class CommandList;
class Device;
class GraphicsPipelineState;
class LightManager;
class MeshManager;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class ShadowManager;
class Texture;
class VertexShader;

// Draws every instancing group of the mesh manager with "BaseInstanced_VS.cso"/"BaseInstanced_PS.cso": per
// group one instanced draw per opaque mesh of the group's first node, with the group's visible list as
// instances. Groups without nodes are skipped.
class EffectInstancedPSO
{
public:
    // The three light bits have to equal the masks 0x01, 0x02 and 0x04 that BindLights tests,
    // since the flags are passed to it unchanged. AllLights comes to 0x07 and All to 0x17.
    enum DirtyFlags : uint32_t
    {
        PointLights = 0x01,
        SpotLights = 0x02,
        DirectionalLights = 0x04,
        PassData = 0x10,
        AllLights = PointLights | SpotLights | DirectionalLights,
        All = AllLights | PassData,
    };

    // backBufferFormat and depthFormat are the renderer's.
    EffectInstancedPSO(std::shared_ptr<Device> device, DXGI_FORMAT backBufferFormat, DXGI_FORMAT depthFormat);
    ~EffectInstancedPSO();
    // A copy would share shaders and pipeline with the original but track its own dirty bits.
    // Declaring these also suppresses the implicit moves.
    EffectInstancedPSO(const EffectInstancedPSO&) = delete;
    EffectInstancedPSO& operator=(const EffectInstancedPSO&) = delete;

    void SetViewMatrix(const Mat4& matrix);
    void SetProjectionMatrix(const Mat4& matrix);
    void SetDepthRange(float nearZ, float farZ);
    void SetShadowManager(const std::shared_ptr<ShadowManager>& shadowManager);
    void SetMeshManager(const std::shared_ptr<MeshManager>& meshManager);
    void SetLightManager(const std::shared_ptr<LightManager>& lightManager);
    void SetRenderTargetSize(float width, float height);
    void SetShadowMap(const std::shared_ptr<Texture>& texture);
    void SetFogProperties(const Vec4& color, float start, float range);

    void DrawInstances(CommandList& commandList, const GameTimerDelta& timer);

    // Reads 0 straight after DrawInstances and 0x17 on a new object before any draw.
    uint32_t GetDirtyFlags() const { return dirtyFlags; }

private:
    // Declared first and so destroyed last, after this object has released the pipeline objects
    // created from it.
    std::shared_ptr<Device> device;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    DXGI_FORMAT renderTargetFormat;
    DXGI_FORMAT depthFormat;
    std::shared_ptr<ShadowManager> shadowManager;
    std::shared_ptr<LightManager> lightManager;
    std::shared_ptr<MeshManager> meshManager;
    std::shared_ptr<ShaderResourceView> defaultTextureView;
    std::shared_ptr<Texture> shadowMap;
    FogProperties fogProperties;
    Mat4 view = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    PassSizes sizes;
    // Starts with all bits set, so the first draw uploads pass data and lights even if no setter
    // was called.
    uint32_t dirtyFlags = All;
};
