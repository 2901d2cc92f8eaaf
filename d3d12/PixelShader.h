#pragma once

#include "d3d12/Shader.h"

#include <unordered_map>

// A pixel shader with the output-merger state of the pipelines built with it.
class PixelShader : public Shader
{
public:
    // Attachment index of the depth-stencil format, as in RenderTarget.
    static constexpr uint32_t kDepthStencilIndex = 8;

    PixelShader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint,
                const std::string& fileName, bool depthOnly = false);

    void SetRenderTargetFormats(const D3D12_RT_FORMAT_ARRAY& formats);
    void SetDepthStencilFormat(DXGI_FORMAT format) { renderTargetFormats[kDepthStencilIndex] = format; }
    const std::unordered_map<uint32_t, DXGI_FORMAT>& GetRenderTargetFormats() const
    {
        return renderTargetFormats;
    }

    D3D12_BLEND_DESC& GetBlendDesc() { return blendDesc; }
    D3D12_RASTERIZER_DESC& GetRasterizerDesc() { return rasterizerDesc; }
    D3D12_DEPTH_STENCIL_DESC& GetDepthStencilDesc() { return depthStencilDesc; }
    const D3D12_BLEND_DESC& GetBlendDesc() const { return blendDesc; }
    const D3D12_RASTERIZER_DESC& GetRasterizerDesc() const { return rasterizerDesc; }
    const D3D12_DEPTH_STENCIL_DESC& GetDepthStencilDesc() const { return depthStencilDesc; }
    // Depth-only pipelines get no pixel shader bytecode.
    bool IsDepthOnly() const { return depthOnly; }

private:
    std::unordered_map<uint32_t, DXGI_FORMAT> renderTargetFormats;
    D3D12_BLEND_DESC blendDesc;
    D3D12_RASTERIZER_DESC rasterizerDesc;
    D3D12_DEPTH_STENCIL_DESC depthStencilDesc;
    bool depthOnly;
};
