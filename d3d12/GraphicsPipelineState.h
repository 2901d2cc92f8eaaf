#pragma once

#include "d3d12/PipelineStateObject.h"

class GraphicsPipelineState : public PipelineStateObject
{
public:
    GraphicsPipelineState(Device* device, const std::string& name,
                          std::shared_ptr<RootSignature> rootSignature);

    void SetShader(const std::shared_ptr<Shader>& shader) override;
    std::shared_ptr<Shader> GetShader(ShaderType type) const override;
    bool HasShader(ShaderType type) const override { return GetShader(type) != nullptr; }
    // Throws std::out_of_range when a pixel shader has no depth-stencil format.
    Microsoft::WRL::ComPtr<ID3D12PipelineState> CreatePlatformPipeline() const override;

    // The description Create hands to the platform, built from the shaders.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC BuildDesc(ID3D12RootSignature* d3d12RootSignature) const;

private:
    std::shared_ptr<Shader> vertexShader;
    std::shared_ptr<Shader> pixelShader;
    std::shared_ptr<Shader> domainShader;
    std::shared_ptr<Shader> hullShader;
    std::shared_ptr<Shader> geometryShader;
};
