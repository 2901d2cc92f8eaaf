/*
 * Gives a pixel shader the fixed-function state that its pipeline will use. The constructor sets
 * opaque, back-face-culled, depth-tested defaults, and SetRenderTargetFormats records the colour
 * formats by slot. GraphicsPipelineState reads all of this when it builds its description.
 */
#include "d3d12/PixelShader.h"

PixelShader::PixelShader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint,
                         const std::string& fileName, bool depthOnly)
    : Shader(std::move(blob), entryPoint, fileName, ShaderType::Pixel), blendDesc{}, rasterizerDesc{},
      depthStencilDesc{}, depthOnly(depthOnly)
{
    blendDesc.AlphaToCoverageEnable = FALSE;
    // Lets each target use its own entry; when this is FALSE, D3D12 applies entry 0 to all of
    // them.
    blendDesc.IndependentBlendEnable = TRUE;
    for (D3D12_RENDER_TARGET_BLEND_DESC& target : blendDesc.RenderTarget)
    {
        target.BlendEnable = FALSE;
        target.LogicOpEnable = FALSE;
        // One, zero and add yield the source colour unchanged, should blending be enabled without
        // setting factors.
        target.SrcBlend = D3D12_BLEND_ONE;
        target.DestBlend = D3D12_BLEND_ZERO;
        target.BlendOp = D3D12_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D12_BLEND_ONE;
        target.DestBlendAlpha = D3D12_BLEND_ZERO;
        target.BlendOpAlpha = D3D12_BLEND_OP_ADD;
        target.LogicOp = D3D12_LOGIC_OP_NOOP;
        target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    }

    rasterizerDesc.FillMode = D3D12_FILL_MODE_SOLID;
    rasterizerDesc.CullMode = D3D12_CULL_MODE_BACK;
    // Triangles wound clockwise on screen are front faces, so counter-clockwise ones are culled.
    rasterizerDesc.FrontCounterClockwise = FALSE;
    rasterizerDesc.DepthBias = 0;
    rasterizerDesc.DepthBiasClamp = 0.0f;
    rasterizerDesc.SlopeScaledDepthBias = 0.0f;
    rasterizerDesc.DepthClipEnable = TRUE;
    rasterizerDesc.MultisampleEnable = FALSE;
    rasterizerDesc.AntialiasedLineEnable = FALSE;
    rasterizerDesc.ForcedSampleCount = 0;
    rasterizerDesc.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    depthStencilDesc.DepthEnable = TRUE;
    depthStencilDesc.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
    // A pixel at exactly the stored depth fails, so drawing the same geometry twice keeps the
    // first result.
    depthStencilDesc.DepthFunc = D3D12_COMPARISON_FUNC_LESS;
    depthStencilDesc.StencilEnable = FALSE;
    depthStencilDesc.StencilReadMask = 0;
    depthStencilDesc.StencilWriteMask = 0;
    const D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                             D3D12_STENCIL_OP_KEEP, D3D12_COMPARISON_FUNC_ALWAYS};
    depthStencilDesc.FrontFace = keep;
    depthStencilDesc.BackFace = keep;
}

void PixelShader::SetRenderTargetFormats(const D3D12_RT_FORMAT_ARRAY& formats)
{
    // Stops at 8, the D3D12 limit on render targets. Slots from NumRenderTargets on keep what an
    // earlier call stored.
    for (UINT i = 0; i < formats.NumRenderTargets && i < 8; ++i)
    {
        renderTargetFormats[i] = formats.RTFormats[i];
    }
}
