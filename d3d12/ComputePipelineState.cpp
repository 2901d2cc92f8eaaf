/*
 * Builds a D3D12 compute pipeline from a root signature and one compute shader. SetShader has to
 * come before CreatePlatformPipeline, which reads whatever shader is stored at that moment.
 */
#include "d3d12/ComputePipelineState.h"

#include "d3d12/Device.h"
#include "d3d12/RootSignature.h"

#include <dxguids/dxguids.h>

ComputePipelineState::ComputePipelineState(Device* device, const std::string& name,
                                           std::shared_ptr<RootSignature> rootSignature)
    : PipelineStateObject(device, name, std::move(rootSignature))
{
}

void ComputePipelineState::SetShader(const std::shared_ptr<Shader>& shader)
{
    // Null or a shader of another type is ignored and leaves the earlier shader in place, so
    // passing null does not clear it.
    if (shader && shader->GetShaderType() == ShaderType::Compute)
    {
        computeShader = shader;
    }
}

std::shared_ptr<Shader> ComputePipelineState::GetShader(ShaderType type) const
{
    return type == ShaderType::Compute ? computeShader : nullptr;
}

Microsoft::WRL::ComPtr<ID3D12PipelineState> ComputePipelineState::CreatePlatformPipeline() const
{
    D3D12_COMPUTE_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = rootSignature->GetD3D12RootSignature().Get();
    // Without a shader desc.CS stays empty, D3D12 refuses the description and
    // ThrowIfCreationFailed gets the failure.
    if (computeShader)
    {
        desc.CS = computeShader->GetBytecode();
    }
    desc.NodeMask = device->GetNodeMask();
    desc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    Microsoft::WRL::ComPtr<ID3D12PipelineState> pipeline;
    ThrowIfCreationFailed(
        device->GetD3D12Device()->CreateComputePipelineState(&desc, IID_PPV_ARGS(&pipeline)),
        {{"compute", computeShader}});
    return pipeline;
}
