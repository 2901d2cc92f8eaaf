#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/PipelineLayout.h"

#include <vulkan/vulkan.h>

namespace d3d12vk
{

class RootSignature;

// ID3D12PipelineState: a graphics pipeline (dynamic rendering, dynamic viewport, scissor,
// topology and vertex strides) or a compute pipeline, with the layout built for it.
class PipelineState final : public DeviceChild<ID3D12PipelineState, ID3D12PipelineState, ID3D12Pageable,
                                               ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT MakeGraphics(Device& device, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                PipelineState** out);
    static HRESULT MakeCompute(Device& device, const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc,
                               PipelineState** out);
    ~PipelineState() override;

    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob** blob) override;

    VkPipeline Pipeline() const { return pipeline; }
    VkPipelineBindPoint BindPoint() const { return bindPoint; }
    const PipelineLayout& Layout() const { return layout; }
    bool UsesVertexBuffers() const { return usesVertexBuffers; }

protected:
    void OnNameChanged() override;

private:
    PipelineState(Device& device, RootSignature* rootSignature, VkPipelineBindPoint bindPoint);

    Microsoft::WRL::ComPtr<RootSignature> rootSignature;
    VkPipelineBindPoint bindPoint;
    PipelineLayout layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    bool usesVertexBuffers = false;
};

} // namespace d3d12vk
