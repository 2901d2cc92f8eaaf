/*
 * Checks, without a device, the pipeline descriptions that GraphicsPipelineState builds from its
 * shaders. Each test wraps a FakeBlob in a shader, sets formats or an input layout on it, hands it
 * to the pipeline with SetShader and inspects the fields BuildDesc returns. The pipelines get null
 * pointers where a device and a root signature would go, so only the description is built and no
 * platform pipeline.
 */
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/PixelShader.h"
#include "d3d12/VertexShader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Bytecode that is only looked at, never run.
class FakeBlob final : public ID3D10Blob
{
public:
    // COM requires the output pointer to be null when the interface is refused.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the object may be deleted below, after which its
        // counter can no longer be read.
        const ULONG left = --references;
        if (left == 0)
        {
            // Valid only for objects made with new, as MakeBlob does.
            delete this;
        }
        return left;
    }
    // Points into the object itself, so it holds only while someone keeps a reference.
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes; }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return sizeof(bytes); }

private:
    // The count starts at 1, for the reference that belongs to whoever creates the object.
    std::atomic<ULONG> references{1};
    char bytes[16] = {};
};

Microsoft::WRL::ComPtr<ID3DBlob> MakeBlob()
{
    Microsoft::WRL::ComPtr<ID3DBlob> blob;
    // Attach takes over that first reference. Assigning the pointer would add a second one and the
    // blob would never be freed.
    blob.Attach(new FakeBlob());
    return blob;
}

TEST(GraphicsPipelineState, ColourAndDepthFormatsComeFromThePixelShader)
{
    auto pixelShader = std::make_shared<PixelShader>(MakeBlob(), "main", "Lighting_PS.cso");
    D3D12_RT_FORMAT_ARRAY formats = {};
    formats.NumRenderTargets = 1;
    formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    pixelShader->SetRenderTargetFormats(formats);
    pixelShader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);

    GraphicsPipelineState pipeline(nullptr, "Lit", nullptr);
    pipeline.SetShader(pixelShader);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = pipeline.BuildDesc(nullptr);
    EXPECT_EQ(desc.NumRenderTargets, 1u);
    EXPECT_EQ(desc.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    // Slots past NumRenderTargets stay UNKNOWN.
    EXPECT_EQ(desc.RTVFormats[1], DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(desc.DSVFormat, DXGI_FORMAT_D32_FLOAT);
    EXPECT_NE(desc.PS.pShaderBytecode, nullptr);
    // Nothing above sets the values from here on, so they are the pipeline's own defaults.
    // Independent blending is on, unlike in D3D12's default blend description.
    EXPECT_EQ(desc.SampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(desc.RasterizerState.CullMode, D3D12_CULL_MODE_BACK);
    EXPECT_EQ(desc.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_LESS);
    EXPECT_TRUE(desc.BlendState.IndependentBlendEnable);
}

TEST(GraphicsPipelineState, DepthOnlyPixelShaderGivesNoBytecodeAndNoTargets)
{
    // The last argument marks the shader as depth-only. It still has a blob, but the description
    // must leave the pixel stage empty and needs only the depth format.
    auto pixelShader = std::make_shared<PixelShader>(MakeBlob(), "main", "Shadow_PS.cso", true);
    pixelShader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);
    GraphicsPipelineState pipeline(nullptr, "Shadow", nullptr);
    pipeline.SetShader(pixelShader);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = pipeline.BuildDesc(nullptr);
    EXPECT_EQ(desc.PS.pShaderBytecode, nullptr);
    EXPECT_EQ(desc.NumRenderTargets, 0u);
    EXPECT_EQ(desc.DSVFormat, DXGI_FORMAT_D32_FLOAT);
}

TEST(GraphicsPipelineState, PixelShaderWithoutDepthFormatIsRefused)
{
    auto pixelShader = std::make_shared<PixelShader>(MakeBlob(), "main", "Unlit_PS.cso");
    D3D12_RT_FORMAT_ARRAY formats = {};
    formats.NumRenderTargets = 1;
    formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    pixelShader->SetRenderTargetFormats(formats);
    GraphicsPipelineState pipeline(nullptr, "Unlit", nullptr);
    pipeline.SetShader(pixelShader);
    // A depth format that was never set is an error, not a silent UNKNOWN. A pipeline without
    // depth has to set UNKNOWN itself.
    EXPECT_THROW(pipeline.BuildDesc(nullptr), std::out_of_range);
}

TEST(GraphicsPipelineState, VertexShaderKeepsItsOwnInputLayoutAndTopology)
{
    auto vertexShader = std::make_shared<VertexShader>(MakeBlob(), "main", "Basic_VS.cso");
    {
        std::string position = "POSITION";
        std::string normal = "NORMAL";
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {position.c_str(), 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
             D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {normal.c_str(), 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12,
             D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        vertexShader->SetInputLayout({elements, 2});
        // Overwritten, then destroyed at the end of the block: a shader that kept the caller's
        // pointers could not return the right names below, so it has to copy the strings.
        position.assign("CLOBBERED");
        normal.assign("CLOBBERED");
    }
    struct Case
    {
        int topologyType;
        D3D12_PRIMITIVE_TOPOLOGY_TYPE expected;
    };
    // 0 is lines, 1 is points and 2 is triangles. 7 stands for a value outside these and falls
    // back to triangles.
    for (const Case& c :
         {Case{0, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE}, Case{1, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT},
          Case{2, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE}, Case{7, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE}})
    {
        vertexShader->SetTopologyType(c.topologyType);
        // A new pipeline for each case, while the shader is shared, so the input layout also has
        // to survive being used repeatedly.
        GraphicsPipelineState pipeline(nullptr, "Basic", nullptr);
        pipeline.SetShader(vertexShader);
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = pipeline.BuildDesc(nullptr);
        EXPECT_EQ(desc.PrimitiveTopologyType, c.expected) << c.topologyType;
        ASSERT_EQ(desc.InputLayout.NumElements, 2u);
        EXPECT_STREQ(desc.InputLayout.pInputElementDescs[0].SemanticName, "POSITION");
        EXPECT_STREQ(desc.InputLayout.pInputElementDescs[1].SemanticName, "NORMAL");
        // The normal follows a position of three floats, 3 * 4 = 12 bytes.
        EXPECT_EQ(desc.InputLayout.pInputElementDescs[1].AlignedByteOffset, 12u);
        // No pixel shader: no formats and no pixel bytecode.
        EXPECT_EQ(desc.NumRenderTargets, 0u);
        EXPECT_EQ(desc.PS.pShaderBytecode, nullptr);
    }
}

TEST(GraphicsPipelineState, ShaderSlotsByType)
{
    GraphicsPipelineState pipeline(nullptr, "Slots", nullptr);
    auto compute = std::make_shared<Shader>(MakeBlob(), "main", "GenerateMips_CS.cso", ShaderType::Compute);
    auto geometry = std::make_shared<Shader>(MakeBlob(), "main", "Extra_GS.cso", ShaderType::Geometry);
    pipeline.SetShader(compute);
    pipeline.SetShader(geometry);
    // A graphics pipeline ignores a compute shader without an error, while the geometry shader is
    // kept in its slot. The vertex slot was never filled.
    EXPECT_FALSE(pipeline.HasShader(ShaderType::Compute));
    EXPECT_EQ(pipeline.GetShader(ShaderType::Geometry), geometry);
    EXPECT_FALSE(pipeline.HasShader(ShaderType::Vertex));
}

} // namespace
