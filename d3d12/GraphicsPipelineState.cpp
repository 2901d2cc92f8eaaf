/*
 * Collects one shader per graphics stage and turns them into a D3D12 pipeline. SetShader files
 * each shader by its type, BuildDesc reads bytecode and fixed-function state from them, and
 * CreatePlatformPipeline hands that description to the device. The vertex shader supplies input
 * layout and topology, while the pixel shader supplies blend, raster and depth state and the
 * target formats.
 */
#include "d3d12/GraphicsPipelineState.h"

#include "d3d12/Device.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RootSignature.h"
#include "d3d12/VertexShader.h"

#include <dxguids/dxguids.h>

GraphicsPipelineState::GraphicsPipelineState(Device* device, const std::string& name,
                                             std::shared_ptr<RootSignature> rootSignature)
    : PipelineStateObject(device, name, std::move(rootSignature))
{
}

// A second shader of the same type replaces the first. A null shader is ignored, so it cannot be
// used to clear a stage.
void GraphicsPipelineState::SetShader(const std::shared_ptr<Shader>& shader)
{
    if (!shader)
    {
        return;
    }
    switch (shader->GetShaderType())
    {
    case ShaderType::Vertex:
        vertexShader = shader;
        break;
    case ShaderType::Hull:
        hullShader = shader;
        break;
    case ShaderType::Domain:
        domainShader = shader;
        break;
    case ShaderType::Geometry:
        geometryShader = shader;
        break;
    case ShaderType::Pixel:
        pixelShader = shader;
        break;
    // A compute shader has no place in a graphics pipeline and is dropped without an error.
    case ShaderType::Compute:
        break;
    }
}

std::shared_ptr<Shader> GraphicsPipelineState::GetShader(ShaderType type) const
{
    switch (type)
    {
    case ShaderType::Vertex:
        return vertexShader;
    case ShaderType::Hull:
        return hullShader;
    case ShaderType::Domain:
        return domainShader;
    case ShaderType::Geometry:
        return geometryShader;
    case ShaderType::Pixel:
        return pixelShader;
    case ShaderType::Compute:
        break;
    }
    return nullptr;
}

D3D12_GRAPHICS_PIPELINE_STATE_DESC
GraphicsPipelineState::BuildDesc(ID3D12RootSignature* d3d12RootSignature) const
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = d3d12RootSignature;

    // The cast gives null both for an empty stage and for a shader of another class; the fields
    // set here then stay zero.
    if (const auto vertex = std::dynamic_pointer_cast<VertexShader>(vertexShader))
    {
        desc.VS = vertex->GetBytecode();
        desc.InputLayout = vertex->GetInputLayout();
        desc.PrimitiveTopologyType = vertex->GetPrimitiveTopologyType();
    }
    if (const auto pixel = std::dynamic_pointer_cast<PixelShader>(pixelShader))
    {
        // A depth-only shader leaves PS empty, so no pixel code runs, but its states and formats
        // still apply.
        if (!pixel->IsDepthOnly())
        {
            desc.PS = pixel->GetBytecode();
        }
        desc.BlendState = pixel->GetBlendDesc();
        desc.RasterizerState = pixel->GetRasterizerDesc();
        desc.DepthStencilState = pixel->GetDepthStencilDesc();

        const auto& formats = pixel->GetRenderTargetFormats();
        const bool hasDepth = formats.count(PixelShader::kDepthStencilIndex) != 0;
        // The map holds the depth format beside the colour formats: slots 0 and 1 plus depth are
        // three entries, hence 2 render targets.
        desc.NumRenderTargets = static_cast<UINT>(formats.size()) - (hasDepth ? 1 : 0);
        // The depth-stencil format is required, as the lookup's exception says.
        desc.DSVFormat = formats.at(PixelShader::kDepthStencilIndex);
        // Slots without an entry keep DXGI_FORMAT_UNKNOWN, which is the zero value set above.
        for (uint32_t k = 0; k < 8; ++k)
        {
            const auto it = formats.find(k);
            if (it != formats.end())
            {
                desc.RTVFormats[k] = it->second;
            }
        }
    }
    if (domainShader)
    {
        desc.DS = domainShader->GetBytecode();
    }
    if (hullShader)
    {
        desc.HS = hullShader->GetBytecode();
    }
    if (geometryShader)
    {
        desc.GS = geometryShader->GetBytecode();
    }
    // All sample bits are on; a mask left at zero would discard every sample.
    desc.SampleMask = 0xFFFFFFFFu;
    desc.SampleDesc = {1, 0};
    desc.NodeMask = device ? device->GetNodeMask() : 0;
    desc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    desc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    return desc;
}

Microsoft::WRL::ComPtr<ID3D12PipelineState> GraphicsPipelineState::CreatePlatformPipeline() const
{
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = BuildDesc(rootSignature->GetD3D12RootSignature().Get());
    Microsoft::WRL::ComPtr<ID3D12PipelineState> pipeline;
    const HRESULT hr = device->GetD3D12Device()->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline));
    // A depth-only pixel shader gives only its states, not its code.
    const auto pixel = std::dynamic_pointer_cast<PixelShader>(pixelShader);
    // Throws on failure before anything is returned, so Create leaves the pipeline already in use
    // in place.
    ThrowIfCreationFailed(hr, {{"vertex", vertexShader},
                               {"hull", hullShader},
                               {"domain", domainShader},
                               {"geometry", geometryShader},
                               {"pixel", pixel && pixel->IsDepthOnly() ? nullptr : pixelShader}});
    return pipeline;
}
