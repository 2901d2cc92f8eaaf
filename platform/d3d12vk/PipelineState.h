#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/PipelineLayout.h"

#include <vulkan/vulkan.h>

#include <memory>

namespace d3d12vk
{

class RootSignature;

// A Vulkan pipeline with the layout it was made with; destroys both.
struct CompiledPipeline
{
    explicit CompiledPipeline(VkDevice device) : device(device) {}
    ~CompiledPipeline();
    CompiledPipeline(const CompiledPipeline&) = delete;
    CompiledPipeline& operator=(const CompiledPipeline&) = delete;

    VkDevice device;
    PipelineLayout layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

// ID3D12PipelineState: a graphics pipeline (dynamic rendering, dynamic viewport, scissor,
// topology and vertex strides) or a compute pipeline, with the layout built for it. Compute
// states made of the same shader and root signature share one compiled pipeline.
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

    VkPipeline Pipeline() const { return compiled->pipeline; }
    VkPipelineBindPoint BindPoint() const { return bindPoint; }
    const PipelineLayout& Layout() const { return compiled->layout; }
    bool UsesVertexBuffers() const { return usesVertexBuffers; }

protected:
    void OnNameChanged() override;

private:
    PipelineState(Device& device, RootSignature* rootSignature, VkPipelineBindPoint bindPoint);

    Microsoft::WRL::ComPtr<RootSignature> rootSignature;
    VkPipelineBindPoint bindPoint;
    std::shared_ptr<CompiledPipeline> compiled;
    bool usesVertexBuffers = false;
};

} // namespace d3d12vk
