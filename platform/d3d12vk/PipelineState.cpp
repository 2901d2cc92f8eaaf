/*
 * Turns Direct3D 12 pipeline descriptions into Vulkan pipelines. Both creation paths parse and
 * reflect the SPIR-V bytecode, build a pipeline layout from the root signature and the reflected
 * resources, rewrite the code to match that layout and load it as shader modules. The graphics
 * path then translates the fixed-function state into local structures that point at one another,
 * so they have to stay alive until the create call. The compute path first looks in a device-wide,
 * mutex-guarded cache and skips all of that on a hit. Shader modules last for one creation call,
 * while the layout and pipeline belong to a CompiledPipeline that compute states can share.
 */
#include "platform/d3d12vk/PipelineState.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/RootSignature.h"

#include <cstring>
#include <map>
#include <string>

namespace d3d12vk
{
namespace
{

// Used for both colour and alpha factors. A value outside the listed ones, such as the 0 of a
// zero-filled description, becomes ONE rather than an error. The constant factors take their value
// from the blend constants, which DynamicStates leaves to the command list.
VkBlendFactor ToVulkan(D3D12_BLEND blend)
{
    switch (blend)
    {
    case D3D12_BLEND_ZERO:
        return VK_BLEND_FACTOR_ZERO;
    case D3D12_BLEND_ONE:
        return VK_BLEND_FACTOR_ONE;
    case D3D12_BLEND_SRC_COLOR:
        return VK_BLEND_FACTOR_SRC_COLOR;
    case D3D12_BLEND_INV_SRC_COLOR:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case D3D12_BLEND_SRC_ALPHA:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case D3D12_BLEND_INV_SRC_ALPHA:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case D3D12_BLEND_DEST_ALPHA:
        return VK_BLEND_FACTOR_DST_ALPHA;
    case D3D12_BLEND_INV_DEST_ALPHA:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case D3D12_BLEND_DEST_COLOR:
        return VK_BLEND_FACTOR_DST_COLOR;
    case D3D12_BLEND_INV_DEST_COLOR:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case D3D12_BLEND_SRC_ALPHA_SAT:
        return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case D3D12_BLEND_BLEND_FACTOR:
        return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case D3D12_BLEND_INV_BLEND_FACTOR:
        return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case D3D12_BLEND_SRC1_COLOR:
        return VK_BLEND_FACTOR_SRC1_COLOR;
    case D3D12_BLEND_INV_SRC1_COLOR:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case D3D12_BLEND_SRC1_ALPHA:
        return VK_BLEND_FACTOR_SRC1_ALPHA;
    case D3D12_BLEND_INV_SRC1_ALPHA:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    case D3D12_BLEND_ALPHA_FACTOR:
        return VK_BLEND_FACTOR_CONSTANT_ALPHA;
    case D3D12_BLEND_INV_ALPHA_FACTOR:
        return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
    default:
        return VK_BLEND_FACTOR_ONE;
    }
}

// Direct3D 12 numbers these enumerations from 1 in the same order Vulkan numbers them from 0.
template <typename T> T ShiftedDown(int value, T fallback)
{
    // For example, D3D12_COMPARISON_FUNC_LESS_EQUAL is 4 and gives 3, VK_COMPARE_OP_LESS_OR_EQUAL.
    // A zero from an unfilled description gives the fallback. There is no upper bound check, so
    // this suits just those enumerations whose order matches throughout: comparison functions,
    // stencil operations and blend operations, but not blend factors.
    return value >= 1 ? static_cast<T>(value - 1) : fallback;
}

// Direct3D keeps one read mask and one write mask for both faces, while Vulkan wants them per
// face, so both calls copy the same masks from desc. The reference stays 0 here because it is
// dynamic state.
VkStencilOpState ToVulkan(const D3D12_DEPTH_STENCILOP_DESC& face, const D3D12_DEPTH_STENCIL_DESC& desc)
{
    VkStencilOpState state{};
    state.failOp = ShiftedDown(face.StencilFailOp, VK_STENCIL_OP_KEEP);
    state.passOp = ShiftedDown(face.StencilPassOp, VK_STENCIL_OP_KEEP);
    state.depthFailOp = ShiftedDown(face.StencilDepthFailOp, VK_STENCIL_OP_KEEP);
    state.compareOp = ShiftedDown(face.StencilFunc, VK_COMPARE_OP_ALWAYS);
    state.compareMask = desc.StencilReadMask;
    state.writeMask = desc.StencilWriteMask;
    return state;
}

// One shader on its way into a pipeline: LoadStage fills the module, reflection and name, and
// MakeShaderModule later adds the handle. Other structures hold pointers into the reflection, so a
// stage must not move or die while they are in use.
struct ShaderStage
{
    SpirvModule module;
    SpirvReflection reflection;
    const char* name = "";
    // Stays null until MakeShaderModule succeeds; StageSet destroys it either way.
    VkShaderModule handle = VK_NULL_HANDLE;
};

// Reads and reflects one stage's bytecode; E_INVALIDARG when it is not SPIR-V of that stage.
HRESULT LoadStage(const D3D12_SHADER_BYTECODE& bytecode, VkShaderStageFlagBits stage, const char* name,
                  ShaderStage& out)
{
    std::string error;
    out.name = name;
    // The short circuit matters: reflection runs on a module that parsed, and error holds the
    // message of whichever step failed.
    if (!ParseSpirv(bytecode.pShaderBytecode, bytecode.BytecodeLength, out.module, error) ||
        !ReflectSpirv(out.module, out.reflection, error))
    {
        return Fail(E_INVALIDARG, "the %s shader: %s", name, error.c_str());
    }
    // Compares the stage the code itself declares with the slot it was passed in, so a pixel
    // shader given as VS is refused here instead of reaching pipeline creation.
    if (out.reflection.stage != stage)
    {
        return Fail(E_INVALIDARG, "the %s shader's bytecode is for another stage", name);
    }
    return S_OK;
}

// The stage's code as the pipeline layout places its resources, wrapped in a shader module;
// refused when the device lacks a feature the rewritten code needs.
HRESULT MakeShaderModule(Device& device, const SpirvRewrite& rewrite, ShaderStage& stage)
{
    // The rewritten code also reports which optional features it came to need, so the device check
    // below has to follow the rewrite.
    RewrittenSpirv code;
    std::string error;
    if (!RewriteSpirv(stage.module, rewrite, code, error))
    {
        return Fail(E_INVALIDARG, "the %s shader: %s", stage.name, error.c_str());
    }
    const VulkanDevice& vulkan = device.Vulkan();
    std::string missing;
    // Gathers the missing features into one comma-separated list instead of stopping at the first,
    // so a single failure message names them all.
    const auto need = [&missing](bool needed, bool present, const char* feature)
    {
        if (needed && !present)
            missing += missing.empty() ? feature : std::string(", ") + feature;
    };
    need(code.drawParameters, vulkan.HasDrawParameters(), "shaderDrawParameters (SV_InstanceID)");
    need(code.storageWriteWithoutFormat, vulkan.HasStorageWriteWithoutFormat(),
         "shaderStorageImageWriteWithoutFormat (typed UAV stores)");
    need(code.storageReadWithoutFormat, vulkan.HasStorageReadWithoutFormat(),
         "shaderStorageImageReadWithoutFormat (typed UAV loads)");
    if (!missing.empty())
    {
        return Fail(E_NOTIMPL, "the %s shader needs Vulkan features the device lacks: %s", stage.name,
                    missing.c_str());
    }
    // The observer sees the final words, after rewriting and the feature check, and before the
    // driver does; it is therefore told even about code the driver then rejects.
    NotifySpirvObserver(code.words);
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan wants the size in bytes while the vector counts 32-bit words: 300 words give 1200.
    info.codeSize = code.words.size() * 4;
    info.pCode = code.words.data();
    const VkResult result = vkCreateShaderModule(vulkan.Handle(), &info, nullptr, &stage.handle);
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "the %s shader could not be loaded (%d)", stage.name, result);
    }
    return S_OK;
}

// Both a null pointer and a zero length count as "no shader", which is how optional stages are
// left out of a description.
bool Present(const D3D12_SHADER_BYTECODE& bytecode)
{
    return bytecode.pShaderBytecode && bytecode.BytecodeLength > 0;
}

// Destroys the shader modules when pipeline creation is done, whatever its outcome.
struct StageSet
{
    explicit StageSet(VkDevice device) : device(device) {}
    // Vulkan ignores a null handle here, so stages whose loading stopped before a module was
    // created need no special case.
    ~StageSet()
    {
        for (ShaderStage& stage : stages)
        {
            vkDestroyShaderModule(device, stage.handle, nullptr);
        }
    }
    // A copy would destroy the same modules a second time.
    StageSet(const StageSet&) = delete;
    StageSet& operator=(const StageSet&) = delete;

    VkDevice device;
    std::vector<ShaderStage> stages;
};

// Runs before anything is created, so a refusal here has nothing to undo. Later steps rely on it:
// the root signature is dereferenced and the vertex stage is loaded without another check.
HRESULT CheckGraphicsDesc(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc)
{
    if (!desc.pRootSignature)
    {
        return Fail(E_INVALIDARG, "CreateGraphicsPipelineState: no root signature");
    }
    if (!Present(desc.VS))
    {
        return Fail(E_INVALIDARG, "CreateGraphicsPipelineState: no vertex shader");
    }
    if (Present(desc.HS) || Present(desc.DS) || Present(desc.GS) || desc.StreamOutput.NumEntries > 0)
    {
        return Fail(E_INVALIDARG, "CreateGraphicsPipelineState: hull, domain and geometry shaders and stream "
                                  "output are not supported");
    }
    // The description's RTVFormats and RenderTarget arrays have this many entries (8), and
    // BuildColorTargets indexes them up to NumRenderTargets, so this check keeps those reads in
    // bounds.
    if (desc.NumRenderTargets > D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT)
    {
        return Fail(E_INVALIDARG, "CreateGraphicsPipelineState: %u render targets", desc.NumRenderTargets);
    }
    return S_OK;
}

// The vertex stage first, then the pixel stage when there is one.
HRESULT LoadGraphicsStages(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, StageSet& stages)
{
    // Sized once, before loading, so the elements stay put while others point into them. Index 0
    // is the vertex stage, which MakeGraphics counts on when it matches vertex inputs.
    stages.stages.resize(Present(desc.PS) ? 2 : 1);
    HRESULT result = LoadStage(desc.VS, VK_SHADER_STAGE_VERTEX_BIT, "vertex", stages.stages[0]);
    if (SUCCEEDED(result) && stages.stages.size() == 2)
    {
        result = LoadStage(desc.PS, VK_SHADER_STAGE_FRAGMENT_BIT, "pixel", stages.stages[1]);
    }
    return result;
}

// The pipeline layout for the stages, then their shader modules with the resources where the
// layout put them.
HRESULT BuildLayoutAndModules(Device& device, const RootSignature& rootSignature, StageSet& stages,
                              PipelineLayout& layout)
{
    // These point into the stage set, in the same order as its stages, so rewrites[i] below
    // belongs to stages[i].
    std::vector<const SpirvReflection*> reflections;
    for (const ShaderStage& stage : stages.stages)
    {
        reflections.push_back(&stage.reflection);
    }
    std::vector<SpirvRewrite> rewrites;
    HRESULT result = BuildPipelineLayout(device, rootSignature, reflections, layout, rewrites);
    // A failed layout skips the loop entirely, so rewrites is indexed after a success alone; a
    // failed module ends the loop and its result is returned. Modules made before that are left to
    // StageSet.
    for (std::size_t i = 0; i < stages.stages.size() && SUCCEEDED(result); ++i)
    {
        // Has to be set before MakeShaderModule, which hands the rewrite to RewriteSpirv. It tells
        // the rewriter whether the device can load from storage images whose format the shader
        // does not state.
        rewrites[i].readWithoutFormat = device.Vulkan().HasStorageReadWithoutFormat();
        result = MakeShaderModule(device, rewrites[i], stages.stages[i]);
    }
    return result;
}

// Owns the arrays that the Vulkan vertex input structure refers to.
struct VertexInput
{
    std::vector<VkVertexInputAttributeDescription> attributes;
    std::vector<VkVertexInputBindingDescription> bindings; // by input slot

    // The result points into this object's vectors: call it once they are complete, and keep the
    // object unchanged until the pipeline is created.
    VkPipelineVertexInputStateCreateInfo State() const
    {
        VkPipelineVertexInputStateCreateInfo state{};
        state.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
        state.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
        state.pVertexBindingDescriptions = bindings.data();
        state.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
        state.pVertexAttributeDescriptions = attributes.data();
        return state;
    }
};

// Each vertex shader input takes the input element of the same semantic; an element's offset
// counts the elements before it in its slot, matched or not.
HRESULT MatchVertexInputs(const D3D12_INPUT_LAYOUT_DESC& inputLayout, const SpirvReflection& vertexShader,
                          VertexInput& out)
{
    // Keyed by slot, so several attributes read from one vertex buffer share one binding, and the
    // bindings come out in ascending slot order.
    std::map<std::uint32_t, VkVertexInputBindingDescription> bindings;
    for (const SpirvInput& input : vertexShader.inputs)
    {
        bool matched = false;
        // Running end offset per input slot. It starts afresh for each shader input because the
        // element list is walked again from its beginning.
        std::map<std::uint32_t, std::uint32_t> offsets;
        for (UINT i = 0; i < inputLayout.NumElements && inputLayout.pInputElementDescs; ++i)
        {
            const D3D12_INPUT_ELEMENT_DESC& element = inputLayout.pInputElementDescs[i];
            const FormatInfo* format = FindFormat(element.Format);
            // Checked before the semantic, because the size of an unmatched element still counts
            // towards the offsets after it. An unsupported format therefore fails the call even
            // when the shader ignores that element, provided the walk reaches it. Block-compressed
            // formats are refused too.
            if (!format || format->blockSize != 1)
            {
                return Fail(E_INVALIDARG, "input element %s has unsupported format %d",
                            element.SemanticName ? element.SemanticName : "?", element.Format);
            }
            std::uint32_t& slotOffset = offsets[element.InputSlot];
            // Say slot 0 holds three appended elements of 12, 12 and 8 bytes: they land at 0, 12
            // and 24. An explicit offset also restarts the count, so if the second one says 32, it
            // ends at 44 and the third lands there.
            const std::uint32_t offset = element.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT
                                             ? slotOffset
                                             : element.AlignedByteOffset;
            slotOffset = offset + format->blockBytes;
            std::string name;
            std::uint32_t ignored = 0;
            // The element's index comes from its SemanticIndex field, so the number split off the
            // name is dropped. A null name is treated as empty.
            SplitSemantic(element.SemanticName ? element.SemanticName : "", name, ignored);
            if (name != input.semanticName || element.SemanticIndex != input.semanticIndex)
            {
                continue;
            }
            // Vulkan's plain per-instance rate advances once per instance, which corresponds to a
            // step rate of 1. A rate of 0 is refused as well. Elements that no shader input uses
            // are not checked for this.
            if (element.InputSlotClass == D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA &&
                element.InstanceDataStepRate != 1)
            {
                return Fail(E_INVALIDARG, "input element %s steps every %u instances; only 1 is supported",
                            name.c_str(), element.InstanceDataStepRate);
            }
            // The location comes from the shader and the rest from the element; this is where the
            // two sides are joined.
            out.attributes.push_back({input.location, element.InputSlot, format->vulkan, offset});
            // The stride is left at 0 because it is dynamic: DynamicStates adds it whenever there
            // is a binding.
            bindings[element.InputSlot] = {element.InputSlot, 0,
                                           element.InputSlotClass ==
                                                   D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA
                                               ? VK_VERTEX_INPUT_RATE_INSTANCE
                                               : VK_VERTEX_INPUT_RATE_VERTEX};
            matched = true;
            // The first element with the right semantic wins; later duplicates are not looked at.
            break;
        }
        // The reverse case is accepted: an element that no shader input reads gets no attribute,
        // and a slot with nothing but such elements gets no binding.
        if (!matched)
        {
            return Fail(E_INVALIDARG, "the vertex shader input %s%u has no input element",
                        input.semanticName.c_str(), input.semanticIndex);
        }
    }
    for (const auto& [slot, binding] : bindings)
    {
        out.bindings.push_back(binding);
    }
    return S_OK;
}

// Direct3D gives the pipeline just a class of topology, and the exact one comes with the command
// list. The list form stands for its class here, and the dynamic topology can then pick, for
// instance, a triangle strip. Undefined and patch types are refused, the latter in line with the
// refusal of hull and domain shaders.
HRESULT Topology(D3D12_PRIMITIVE_TOPOLOGY_TYPE type, VkPrimitiveTopology& topology)
{
    switch (type)
    {
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT:
        topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        return S_OK;
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE:
        topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        return S_OK;
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE:
        topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        return S_OK;
    default:
        return Fail(E_INVALIDARG, "primitive topology type %d is not supported", type);
    }
}

VkPipelineRasterizationStateCreateInfo Rasterization(const D3D12_RASTERIZER_DESC& raster, bool hasDepthClamp)
{
    VkPipelineRasterizationStateCreateInfo rasterization{};
    rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    // The two APIs word this in opposite ways: enabling clamping in Vulkan turns off clipping
    // against the near and far planes. Without the device feature the flag has to stay off, so
    // depth is clipped even if the description asked otherwise.
    rasterization.depthClampEnable = (!raster.DepthClipEnable && hasDepthClamp) ? VK_TRUE : VK_FALSE;
    rasterization.polygonMode =
        raster.FillMode == D3D12_FILL_MODE_WIREFRAME ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    rasterization.cullMode = raster.CullMode == D3D12_CULL_MODE_FRONT  ? VK_CULL_MODE_FRONT_BIT
                             : raster.CullMode == D3D12_CULL_MODE_BACK ? VK_CULL_MODE_BACK_BIT
                                                                       : VK_CULL_MODE_NONE;
    // With the viewport flipped to Direct3D's y-down screen, Vulkan's winding is the one seen on
    // screen, so Direct3D's clockwise front faces stay clockwise.
    rasterization.frontFace =
        raster.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    // Direct3D has no separate enable flag, so a non-zero constant or slope bias stands for one. A
    // clamp value alone does not switch the bias on.
    rasterization.depthBiasEnable =
        (raster.DepthBias != 0 || raster.SlopeScaledDepthBias != 0.0f) ? VK_TRUE : VK_FALSE;
    rasterization.depthBiasConstantFactor = static_cast<float>(raster.DepthBias);
    rasterization.depthBiasClamp = raster.DepthBiasClamp;
    rasterization.depthBiasSlopeFactor = raster.SlopeScaledDepthBias;
    // Vulkan requires exactly 1.0 unless the wide lines feature is enabled.
    rasterization.lineWidth = 1.0f;
    return rasterization;
}

// Without a depth-stencil format the pipeline neither tests nor writes depth or stencil.
VkPipelineDepthStencilStateCreateInfo DepthStencil(const D3D12_DEPTH_STENCIL_DESC& depth, bool hasDepth)
{
    VkPipelineDepthStencilStateCreateInfo depthStencil{};
    depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // An application may leave DepthEnable set while giving no depth format, so the format has the
    // last word over the enable flags.
    depthStencil.depthTestEnable = hasDepth && depth.DepthEnable ? VK_TRUE : VK_FALSE;
    // Writing needs the depth test on as well as the full write mask, since neither API writes
    // depth with the test disabled.
    depthStencil.depthWriteEnable =
        hasDepth && depth.DepthEnable && depth.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL ? VK_TRUE
                                                                                            : VK_FALSE;
    depthStencil.depthCompareOp = ShiftedDown(depth.DepthFunc, VK_COMPARE_OP_LESS);
    depthStencil.stencilTestEnable = hasDepth && depth.StencilEnable ? VK_TRUE : VK_FALSE;
    depthStencil.front = ToVulkan(depth.FrontFace, depth);
    depthStencil.back = ToVulkan(depth.BackFace, depth);
    // The depth bounds test itself stays disabled by the zero initialisation, so this range has no
    // effect on drawing.
    depthStencil.maxDepthBounds = 1.0f;
    return depthStencil;
}

// Two parallel arrays, with index i describing render target i in both. The blend state and the
// rendering info keep pointers to them, so this object has to outlive pipeline creation and must
// not be resized after those are taken.
struct ColorTargets
{
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> formats;

    VkPipelineColorBlendStateCreateInfo BlendState() const
    {
        VkPipelineColorBlendStateCreateInfo state{};
        state.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
        state.attachmentCount = static_cast<uint32_t>(blends.size());
        state.pAttachments = blends.data();
        return state;
    }
};

// One blend state and format per render target; without independent blending every target
// takes the first target's blend.
HRESULT BuildColorTargets(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, ColorTargets& out)
{
    out.blends.resize(desc.NumRenderTargets);
    out.formats.resize(desc.NumRenderTargets);
    for (UINT i = 0; i < desc.NumRenderTargets; ++i)
    {
        // With three targets and independent blending off, all three read RenderTarget[0]; with it
        // on they read entries 0, 1 and 2.
        const D3D12_RENDER_TARGET_BLEND_DESC& source =
            desc.BlendState.RenderTarget[desc.BlendState.IndependentBlendEnable ? i : 0];
        VkPipelineColorBlendAttachmentState& blend = out.blends[i];
        blend.blendEnable = source.BlendEnable ? VK_TRUE : VK_FALSE;
        blend.srcColorBlendFactor = ToVulkan(source.SrcBlend);
        blend.dstColorBlendFactor = ToVulkan(source.DestBlend);
        blend.colorBlendOp = ShiftedDown(source.BlendOp, VK_BLEND_OP_ADD);
        blend.srcAlphaBlendFactor = ToVulkan(source.SrcBlendAlpha);
        blend.dstAlphaBlendFactor = ToVulkan(source.DestBlendAlpha);
        blend.alphaBlendOp = ShiftedDown(source.BlendOpAlpha, VK_BLEND_OP_ADD);
        // Both APIs give red, green, blue and alpha the bits 1, 2, 4 and 8, so the mask carries
        // over without translation; a mask of 7 writes colour but not alpha.
        blend.colorWriteMask = source.RenderTargetWriteMask & 0xF;
        const FormatInfo* format = FindFormat(desc.RTVFormats[i]);
        // A colour attachment needs a format that says how its bits are read, which rules out
        // typeless ones; depth and block-compressed formats cannot be colour attachments either.
        if (!format || format->typeless || format->depth || format->blockSize != 1)
        {
            return Fail(E_INVALIDARG, "render target format %d cannot be rendered to", desc.RTVFormats[i]);
        }
        out.formats[i] = format->vulkan;
    }
    return S_OK;
}

// Dynamic rendering's attachment formats: the colour targets' and, when set, the depth-stencil one.
HRESULT RenderingFormats(VkPhysicalDevice physical, DXGI_FORMAT dsvFormat, const ColorTargets& targets,
                         VkPipelineRenderingCreateInfo& rendering)
{
    rendering = {};
    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.colorAttachmentCount = static_cast<uint32_t>(targets.formats.size());
    // Borrowed from targets, which the caller keeps alive until the pipeline exists.
    rendering.pColorAttachmentFormats = targets.formats.data();
    // The zeroed depth and stencil formats equal VK_FORMAT_UNDEFINED, which tells Vulkan that
    // there is no such attachment.
    if (dsvFormat == DXGI_FORMAT_UNKNOWN)
    {
        return S_OK;
    }
    const FormatInfo* format = FindFormat(dsvFormat);
    if (!format || !format->depth || format->typeless)
    {
        return Fail(E_INVALIDARG, "depth-stencil format %d is not a depth format", dsvFormat);
    }
    // The format the depth textures of this family were created with.
    rendering.depthAttachmentFormat = DepthFormatFor(dsvFormat, physical);
    // A combined format is named twice, since Vulkan takes the depth and stencil attachments
    // separately. Depth-only formats leave the stencil one undefined.
    if (format->stencil)
    {
        rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
    }
    return S_OK;
}

// Vertex strides come with IASetVertexBuffers, so a pipeline that reads vertex buffers takes them
// as dynamic state.
std::vector<VkDynamicState> DynamicStates(bool usesVertexBuffers)
{
    // Direct3D sets these through the command list rather than the pipeline, so the pipeline's own
    // values for them are not used and they must be set before a draw.
    std::vector<VkDynamicState> states = {
        VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
        VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_STENCIL_REFERENCE};
    if (usesVertexBuffers)
    {
        states.push_back(VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE);
    }
    return states;
}

// Each entry points at the entry point name stored in the stage's reflection, so the stage set
// must outlive the returned vector.
std::vector<VkPipelineShaderStageCreateInfo> StageInfos(const StageSet& stages)
{
    std::vector<VkPipelineShaderStageCreateInfo> infos;
    for (const ShaderStage& stage : stages.stages)
    {
        VkPipelineShaderStageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage = stage.reflection.stage;
        info.module = stage.handle;
        info.pName = stage.reflection.entryPoint.c_str();
        infos.push_back(info);
    }
    return infos;
}

} // namespace

// Also runs for a pipeline whose creation stopped halfway: Vulkan ignores a null pipeline handle.
// For a shared compute pipeline it runs once the last state holding it lets go.
CompiledPipeline::~CompiledPipeline()
{
    vkDestroyPipeline(device, pipeline, nullptr);
    DestroyPipelineLayout(device, layout);
}

// The cache holds weak pointers, so it does not keep a pipeline alive by itself. An entry whose
// pipeline has died is removed here and reported as a miss, and the caller compiles again.
std::shared_ptr<CompiledPipeline> Device::FindComputePipeline(const std::vector<std::uint8_t>& key)
{
    std::lock_guard lock(computePipelineMutex);
    const auto found = computePipelines.find(key);
    if (found == computePipelines.end())
    {
        return nullptr;
    }
    // Locking yields either a strong reference, which keeps the pipeline alive for the caller, or
    // null; testing for expiry first would leave a gap in which the last owner could release it.
    std::shared_ptr<CompiledPipeline> pipeline = found->second.lock();
    if (!pipeline)
    {
        computePipelines.erase(found);
    }
    return pipeline;
}

// Sweeps out dead entries before adding one, so the map does not grow with keys of long-gone
// pipelines. If two threads miss on the same key at once, both compile and the later call replaces
// the entry; the earlier pipeline stays valid for the state that holds it.
void Device::KeepComputePipeline(std::vector<std::uint8_t> key,
                                 const std::shared_ptr<CompiledPipeline>& pipeline)
{
    std::lock_guard lock(computePipelineMutex);
    std::erase_if(computePipelines, [](const auto& entry) { return entry.second.expired(); });
    computePipelines[std::move(key)] = pipeline;
}

// Starts with an empty CompiledPipeline so that the layout and pipeline have an owner from the
// moment they are made, and a failed creation releases them along with the state.
PipelineState::PipelineState(Device& device, RootSignature* rootSignature, VkPipelineBindPoint bindPoint)
    : DeviceChild("ID3D12PipelineState", &device), rootSignature(rootSignature), bindPoint(bindPoint),
      compiled(std::make_shared<CompiledPipeline>(device.Vulkan().Handle()))
{
}

// Defined here because the header merely declares RootSignature, and releasing the ComPtr needs
// the full type.
PipelineState::~PipelineState() = default;

// Writes *out on success alone. On each failing return the local StageSet and ComPtr clean up
// whatever had been made so far.
HRESULT PipelineState::MakeGraphics(Device& device, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                    PipelineState** out)
{
    HRESULT result = CheckGraphicsDesc(desc);
    if (FAILED(result))
    {
        return result;
    }
    const VkDevice vk = device.Vulkan().Handle();
    // Vulkan allows shader modules to be destroyed as soon as the pipeline is created, so they can
    // end with this scope.
    StageSet stages(vk);
    result = LoadGraphicsStages(desc, stages);
    if (FAILED(result))
    {
        return result;
    }
    Microsoft::WRL::ComPtr<PipelineState> state;
    // Attach takes over the new object's reference without adding one; Detach at the end passes it
    // on to the caller.
    state.Attach(new PipelineState(device, static_cast<RootSignature*>(desc.pRootSignature),
                                   VK_PIPELINE_BIND_POINT_GRAPHICS));
    result = BuildLayoutAndModules(device, *state->rootSignature.Get(), stages, state->compiled->layout);
    if (FAILED(result))
    {
        return result;
    }

    VertexInput vertexInput;
    result = MatchVertexInputs(desc.InputLayout, stages.stages[0].reflection, vertexInput);
    if (FAILED(result))
    {
        return result;
    }
    const VkPipelineVertexInputStateCreateInfo vertexInputState = vertexInput.State();

    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    result = Topology(desc.PrimitiveTopologyType, assembly.topology);
    if (FAILED(result))
    {
        return result;
    }

    // One viewport and one scissor, whose values are dynamic, so just the counts are given and the
    // pointers stay null.
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    const VkPipelineRasterizationStateCreateInfo rasterization =
        Rasterization(desc.RasterizerState, device.Vulkan().HasDepthClamp());

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Vulkan's sample count bits equal the counts themselves, so 4 becomes VK_SAMPLE_COUNT_4_BIT;
    // a count of 0 is taken as 1.
    multisample.rasterizationSamples =
        static_cast<VkSampleCountFlagBits>(desc.SampleDesc.Count ? desc.SampleDesc.Count : 1);
    // A named local because the structure keeps its address until the create call.
    const VkSampleMask sampleMask = desc.SampleMask;
    multisample.pSampleMask = &sampleMask;
    multisample.alphaToCoverageEnable = desc.BlendState.AlphaToCoverageEnable ? VK_TRUE : VK_FALSE;

    const VkPipelineDepthStencilStateCreateInfo depthStencil =
        DepthStencil(desc.DepthStencilState, desc.DSVFormat != DXGI_FORMAT_UNKNOWN);

    ColorTargets targets;
    result = BuildColorTargets(desc, targets);
    if (FAILED(result))
    {
        return result;
    }
    // Without a pixel shader Direct3D writes no colour; Vulkan would leave the targets undefined.
    if (!Present(desc.PS))
    {
        for (VkPipelineColorBlendAttachmentState& blend : targets.blends)
        {
            blend.colorWriteMask = 0;
        }
    }
    const VkPipelineColorBlendStateCreateInfo colorBlend = targets.BlendState();

    VkPipelineRenderingCreateInfo rendering{};
    result = RenderingFormats(device.Vulkan().Physical(), desc.DSVFormat, targets, rendering);
    if (FAILED(result))
    {
        return result;
    }

    // Based on the bindings that matched, not on the input layout: a shader that makes its
    // vertices from SV_VertexID alone reads no buffers even if the layout lists elements.
    state->usesVertexBuffers = !vertexInput.bindings.empty();
    const std::vector<VkDynamicState> dynamicStates = DynamicStates(state->usesVertexBuffers);
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();

    const std::vector<VkPipelineShaderStageCreateInfo> stageInfos = StageInfos(stages);
    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    // The chained formats take the place of a render pass, which stays null as dynamic rendering
    // requires.
    info.pNext = &rendering;
    info.stageCount = static_cast<uint32_t>(stageInfos.size());
    info.pStages = stageInfos.data();
    info.pVertexInputState = &vertexInputState;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = state->compiled->layout.layout;
    const VkResult created =
        vkCreateGraphicsPipelines(vk, VK_NULL_HANDLE, 1, &info, nullptr, &state->compiled->pipeline);
    if (created != VK_SUCCESS)
    {
        return Fail(ToHresult(created), "vkCreateGraphicsPipelines failed (%d)", created);
    }
    *out = state.Detach();
    return S_OK;
}

HRESULT PipelineState::MakeCompute(Device& device, const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc,
                                   PipelineState** out)
{
    if (!desc.pRootSignature)
    {
        return Fail(E_INVALIDARG, "CreateComputePipelineState: no root signature");
    }
    if (!Present(desc.CS))
    {
        return Fail(E_INVALIDARG, "CreateComputePipelineState: no compute shader");
    }
    // Created before the cache lookup because the key is built from the root signature's blob, and
    // a hit needs a state to hand out anyway.
    Microsoft::WRL::ComPtr<PipelineState> state;
    state.Attach(new PipelineState(device, static_cast<RootSignature*>(desc.pRootSignature),
                                   VK_PIPELINE_BIND_POINT_COMPUTE));
    // The pipeline follows from the shader and the root signature alone; a program that makes the
    // same one for every command list (mip generation does) then has it compiled once, here and
    // in the driver, which compiles each pipeline again when it first runs.
    const std::vector<std::uint8_t>& signatureBlob = state->rootSignature->Blob();
    const auto* shaderBytes = static_cast<const std::uint8_t*>(desc.CS.pShaderBytecode);
    // The key is the signature's size, its bytes, then the shader's bytes. The size marks where
    // the signature ends; without it, signature AB with shader C would equal signature A with
    // shader BC. With an 8-byte size_t, a 100-byte signature and a 400-byte shader make a 508-byte
    // key. Whole contents are compared, so a hit means identical input rather than a matching
    // hash.
    std::vector<std::uint8_t> key(sizeof(std::size_t));
    const std::size_t signatureSize = signatureBlob.size();
    std::memcpy(key.data(), &signatureSize, sizeof(signatureSize));
    key.insert(key.end(), signatureBlob.begin(), signatureBlob.end());
    key.insert(key.end(), shaderBytes, shaderBytes + desc.CS.BytecodeLength);
    if (std::shared_ptr<CompiledPipeline> shared = device.FindComputePipeline(key))
    {
        // Replaces the empty CompiledPipeline from the constructor. The state keeps its own root
        // signature reference and shares just the compiled part.
        state->compiled = std::move(shared);
        *out = state.Detach();
        return S_OK;
    }

    StageSet stages(device.Vulkan().Handle());
    stages.stages.resize(1);
    HRESULT result = LoadStage(desc.CS, VK_SHADER_STAGE_COMPUTE_BIT, "compute", stages.stages[0]);
    if (FAILED(result))
    {
        return result;
    }
    result = BuildLayoutAndModules(device, *state->rootSignature.Get(), stages, state->compiled->layout);
    if (FAILED(result))
    {
        return result;
    }
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = stages.stages[0].handle;
    info.stage.pName = stages.stages[0].reflection.entryPoint.c_str();
    info.layout = state->compiled->layout.layout;
    const VkResult created = vkCreateComputePipelines(device.Vulkan().Handle(), VK_NULL_HANDLE, 1, &info,
                                                      nullptr, &state->compiled->pipeline);
    if (created != VK_SUCCESS)
    {
        return Fail(ToHresult(created), "vkCreateComputePipelines failed (%d)", created);
    }
    // Published after compilation has succeeded, so a hit yields a finished pipeline and a failed
    // attempt leaves no entry behind. The key is moved because this is its last use.
    device.KeepComputePipeline(std::move(key), state->compiled);
    *out = state.Detach();
    return S_OK;
}

HRESULT PipelineState::GetCachedBlob(ID3DBlob**)
{
    return NotImplemented("ID3D12PipelineState::GetCachedBlob");
}

// The name goes on the Vulkan pipeline, which several compute states may share, so naming one of
// them names the object behind the others too.
void PipelineState::OnNameChanged()
{
    Owner().Vulkan().SetObjectName(
        VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(compiled->pipeline), GetDebugName().c_str());
}

} // namespace d3d12vk
