/*
 * A pipeline state that holds one compute shader; asking it for another shader type gives null, so
 * HasShader is then false.
 */
#pragma once

#include "d3d12/PipelineStateObject.h"

class ComputePipelineState : public PipelineStateObject
{
public:
    ComputePipelineState(Device* device, const std::string& name,
                         std::shared_ptr<RootSignature> rootSignature);

    // Only compute shaders are taken.
    void SetShader(const std::shared_ptr<Shader>& shader) override;
    std::shared_ptr<Shader> GetShader(ShaderType type) const override;
    bool HasShader(ShaderType type) const override { return GetShader(type) != nullptr; }
    // Builds a new platform object on each call; nothing is cached here.
    Microsoft::WRL::ComPtr<ID3D12PipelineState> CreatePlatformPipeline() const override;

private:
    std::shared_ptr<Shader> computeShader;
};
