#pragma once

#include "render/effects/EffectRecords.h"

#include <cstdint>
#include <memory>

class CommandList;
class Device;
class GraphicsPipelineState;
class LightManager;
class Material;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class Texture;
class VertexShader;

// Draws one non-instanced mesh at a time: "Basic_VS.cso" with "Lighting_PS.cso" (lighting on),
// "Decal_PS.cso" (lighting and decal on; no back-face culling) or "Unlit_PS.cso" (lighting off). The
// visitor sets the model matrix, material and shadow map per mesh and calls Apply before each draw; only
// what changed since the last Apply is uploaded again.
class EffectPSO
{
public:
    enum DirtyFlags : uint32_t
    {
        PointLights = 0x01,
        SpotLights = 0x02,
        DirectionalLights = 0x04,
        MaterialData = 0x08,
        Matrices = 0x10,
        AllLights = PointLights | SpotLights | DirectionalLights,
        All = AllLights | MaterialData | Matrices,
    };

    // Throws the platform's message when a shader file cannot be read or a pipeline object not made.
    EffectPSO(std::shared_ptr<Device> device, bool enableLighting, bool enableDecal);
    ~EffectPSO();
    EffectPSO(const EffectPSO&) = delete;
    EffectPSO& operator=(const EffectPSO&) = delete;

    void SetModelMatrix(const Mat4& matrix);
    void SetViewMatrix(const Mat4& matrix);
    void SetProjectionMatrix(const Mat4& matrix);
    void SetShadowMatrix(const Mat4& matrix);
    void SetMaterial(const std::shared_ptr<Material>& material);
    void SetLightManager(const std::shared_ptr<LightManager>& lightManager);
    void SetFogProperties(const Vec4& color, float start, float range);
    // Stores texture in the current material's Shadow slot (and its flag bit), as Material::SetTexture does.
    void SetShadowMap(const std::shared_ptr<Texture>& texture);

    void Apply(CommandList& commandList);

    uint32_t GetDirtyFlags() const { return dirtyFlags; }
    const FogProperties& GetFogProperties() const { return fogProperties; }
    const std::shared_ptr<RootSignature>& GetRootSignature() const { return rootSignature; }
    const std::shared_ptr<GraphicsPipelineState>& GetPipelineState() const { return pipelineState; }

private:
    struct alignas(16) EffectMatrices
    {
        Mat4 model = Mat4::Identity();
        Mat4 view = Mat4::Identity();
        Mat4 projection = Mat4::Identity();
        Mat4 shadowTransform = Mat4::Identity();
    };

    std::shared_ptr<Device> device;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    std::shared_ptr<LightManager> lightManager;
    std::shared_ptr<Material> material;
    FogProperties fogProperties;
    std::shared_ptr<ShaderResourceView> defaultTextureView;
    std::unique_ptr<EffectMatrices> matrices;
    bool enableLighting;
    bool enableDecal;
    uint32_t dirtyFlags = All;
};
