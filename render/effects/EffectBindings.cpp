/*
 * Builds the root signature, register names, fixed pipeline settings and per-draw bindings that
 * the lit effects have in common, plus depth-only variants for shadow drawing. At construction an
 * effect fills its own root parameters, lets MakeLitRootSignature fill the shared ones, then names
 * registers and sets input and output state, all before it creates its pipeline state. At draw
 * time BindLights and BindMaterial write to the root indices given to that signature through
 * LitRootIndices. The registers in MakeLitRootSignature and AddLitPixelBindingNames have to agree.
 * Nothing is kept between calls except constant fallback objects for absent records or lights.
 */
#include "render/effects/EffectBindings.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RootBinding.h"
#include "d3d12/ShaderResourceView.h"
#include "d3d12/Texture.h"
#include "d3d12/VertexShader.h"
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/effects/EffectRecords.h"
#include "render/model/Material.h"
#include "render/model/MeshVertex.h"
#include "render/model/TextureType.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <string>
#include <vector>

namespace
{

// Indexed by texture slot, so the order has to follow the values of TextureType. Entry i names
// register t(3 + i): NormalTexture at index 5 is t8 and ShadowTexture at index 10 is t13. Raising
// kMaterialTextureCount without adding a name leaves a null pointer at the end.
constexpr const char* kTextureNames[kMaterialTextureCount] = {
    "AmbientTexture",       "EmissiveTexture",  "DiffuseTexture", "SpecularTexture",
    "SpecularPowerTexture", "NormalTexture",    "BumpTexture",    "OpacityTexture",
    "DisplacementTexture",  "MetalnessTexture", "ShadowTexture"};

// Binds records as a root shader resource view; an empty array still gets a valid address.
template <class Record>
void BindRecords(CommandList& commandList, uint32_t rootIndex, const std::vector<Record>& records)
{
    // One value-initialised record per Record type, static so that its address outlives the call.
    // For an empty list the count passed on is still 0; only the address comes from here, since
    // data() of an empty vector may be null.
    static const Record kNone{};
    commandList.SetGraphicsDynamicStructuredBuffer(rootIndex, records.size(), sizeof(Record),
                                                   records.empty() ? &kNone : records.data());
}

} // namespace

D3D12_ROOT_SIGNATURE_FLAGS LitRootSignatureFlags()
{
    return D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
           D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
           D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
           D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS;
}

D3D12_ROOT_SIGNATURE_FLAGS ShadowRootSignatureFlags()
{
    return LitRootSignatureFlags() | D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS;
}

// Sampler 0 repeats textures and takes up to 16 anisotropic samples. Sampler 1 compares a
// reference depth with LESS_EQUAL; outside the map it reads the black border, depth 0, so a
// reference of 0.4 fails there (0.4 <= 0 is false) and the lookup yields 0. Static samplers are
// part of the root signature and take no descriptor at draw time.
std::array<D3D12_STATIC_SAMPLER_DESC, 2> LitStaticSamplers()
{
    return {CD3DX12_STATIC_SAMPLER_DESC(
                0, D3D12_FILTER_ANISOTROPIC, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
                D3D12_TEXTURE_ADDRESS_MODE_WRAP, 0.0f, 16, D3D12_COMPARISON_FUNC_LESS_EQUAL,
                D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE, 0.0f, D3D12_FLOAT32_MAX, D3D12_SHADER_VISIBILITY_ALL),
            CD3DX12_STATIC_SAMPLER_DESC(
                1, D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_BORDER,
                D3D12_TEXTURE_ADDRESS_MODE_BORDER, D3D12_TEXTURE_ADDRESS_MODE_BORDER, 0.0f, 16,
                D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK, 0.0f,
                D3D12_FLOAT32_MAX, D3D12_SHADER_VISIBILITY_ALL)};
}

// OFFSET_APPEND starts this sole range at the table's first descriptor, so table slot n is
// register t(3 + n) and the slots cover t3 to t13. t0 to t2 stay free for the light arrays, which
// are root views and not table entries.
D3D12_DESCRIPTOR_RANGE1 MaterialTextureRange()
{
    return CD3DX12_DESCRIPTOR_RANGE1(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kMaterialTextureCount,
                                     kMaterialTextureBaseRegister, 0, D3D12_DESCRIPTOR_RANGE_FLAG_NONE,
                                     D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
}

// Writes just the entries named in indices; the caller has to initialise the others below
// parameterCount first, since CD3DX12_ROOT_PARAMETER1 has no defaults. The material sits at b0 in
// space 1, which leaves b0 in space 0 to the effect's own matrices or pass data.
std::shared_ptr<RootSignature> MakeLitRootSignature(Device& device, const std::string& name,
                                                    CD3DX12_ROOT_PARAMETER1* parameters,
                                                    uint32_t parameterCount, const LitRootIndices& indices,
                                                    const D3D12_DESCRIPTOR_RANGE1& textureRange)
{
    parameters[indices.material].InitAsConstantBufferView(0, 1, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                          D3D12_SHADER_VISIBILITY_PIXEL);
    // Root constants are counted in 32-bit values, hence bytes divided by 4. BindLights uses the
    // same expression, so the declared and the written size change together.
    parameters[indices.lightCounts].InitAsConstants(sizeof(LightProperties) / 4, 1, 0,
                                                    D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[indices.fog].InitAsConstants(kFogPropertiesConstants, 2, 0, D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[indices.pointLights].InitAsShaderResourceView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                             D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[indices.spotLights].InitAsShaderResourceView(1, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                            D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[indices.directionalLights].InitAsShaderResourceView(2, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                   D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[indices.textures].InitAsDescriptorTable(1, &textureRange, D3D12_SHADER_VISIBILITY_PIXEL);

    const std::array<D3D12_STATIC_SAMPLER_DESC, 2> samplers = LitStaticSamplers();
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC rootSignatureDesc;
    // The description stores pointers to the parameters and samplers and copies neither, so the
    // local samplers array has to live until CreateRootSignature returns.
    rootSignatureDesc.Init_1_1(parameterCount, parameters, static_cast<UINT>(samplers.size()),
                               samplers.data(), LitRootSignatureFlags());
    return device.CreateRootSignature(name, rootSignatureDesc);
}

// Register 1 in space 1 becomes 0x10001, and register 13 in space 0 becomes 13. The mask stops a
// register above 0xFFFF from spilling into the space bits. The kind is needed as well: b1, t1 and
// s1 in space 0 all have the key value 1.
ShaderBinding MakeShaderBinding(uint32_t shaderRegister, uint32_t space, uint8_t kind)
{
    return {space << 16 | (shaderRegister & 0xFFFF), kind};
}

// Repeats the registers of MakeLitRootSignature and LitStaticSamplers; a register moved there has
// to move here too, or the name is attached to a register the root signature doesn't bind.
void AddLitPixelBindingNames(Shader& pixelShader)
{
    pixelShader.AddBindingName(MakeShaderBinding(0, 1, RootBinding::kConstantBuffer), "MaterialCB");
    pixelShader.AddBindingName(MakeShaderBinding(1, 0, RootBinding::kConstantBuffer), "LightPropertiesCB");
    pixelShader.AddBindingName(MakeShaderBinding(0, 0, RootBinding::kShaderResource), "PointLights");
    pixelShader.AddBindingName(MakeShaderBinding(1, 0, RootBinding::kShaderResource), "SpotLights");
    pixelShader.AddBindingName(MakeShaderBinding(2, 0, RootBinding::kShaderResource), "DirectionalLights");
    for (uint32_t i = 0; i < kMaterialTextureCount; ++i)
    {
        pixelShader.AddBindingName(
            MakeShaderBinding(kMaterialTextureBaseRegister + i, 0, RootBinding::kShaderResource),
            kTextureNames[i]);
    }
    pixelShader.AddBindingName(MakeShaderBinding(0, 0, RootBinding::kSampler), "TextureSampler");
    pixelShader.AddBindingName(MakeShaderBinding(1, 0, RootBinding::kSampler), "ShadowSampler");
}

// The instance data uses t0 and t1 in space 1, which keeps it apart from the point and spot lights
// at t0 and t1 in space 0.
void AddInstancedVertexBindingNames(Shader& vertexShader)
{
    vertexShader.AddBindingName(MakeShaderBinding(0, 0, RootBinding::kConstantBuffer), "gPerPassData");
    vertexShader.AddBindingName(MakeShaderBinding(0, 1, RootBinding::kShaderResource), "gInstanceData");
    vertexShader.AddBindingName(MakeShaderBinding(1, 1, RootBinding::kShaderResource), "gInstanceIndexData");
}

void SetMeshVertexInput(VertexShader& vertexShader)
{
    vertexShader.SetInputLayout(
        {kMeshVertexInputLayout.data(), static_cast<UINT>(kMeshVertexInputLayout.size())});
    vertexShader.SetTopologyType(2);
}

// Edits the shader's own descriptions in place through the references it returns, so the effects
// call this before they create the pipeline state from the shader. Of the depth-stencil settings
// just DepthFunc is written; the others keep the shader's values.
void SetLitOutput(PixelShader& pixelShader, DXGI_FORMAT renderTargetFormat, DXGI_FORMAT depthFormat,
                  D3D12_CULL_MODE cullMode)
{
    // Zeroing sets the unused formats to DXGI_FORMAT_UNKNOWN, which D3D12 requires beyond
    // NumRenderTargets.
    D3D12_RT_FORMAT_ARRAY formats = {};
    formats.NumRenderTargets = 1;
    formats.RTFormats[0] = renderTargetFormat;
    pixelShader.SetRenderTargetFormats(formats);
    pixelShader.SetDepthStencilFormat(depthFormat);
    pixelShader.GetDepthStencilDesc().DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    D3D12_RASTERIZER_DESC& rasterizer = pixelShader.GetRasterizerDesc();
    rasterizer.FillMode = D3D12_FILL_MODE_SOLID;
    rasterizer.CullMode = cullMode;
    rasterizer.FrontCounterClockwise = FALSE;
    rasterizer.DepthBias = 0;
    rasterizer.DepthBiasClamp = 0.0f;
    rasterizer.SlopeScaledDepthBias = 0.0f;
    rasterizer.DepthClipEnable = TRUE;
    rasterizer.MultisampleEnable = FALSE;
    rasterizer.AntialiasedLineEnable = FALSE;
}

// Copies the camera's bias values once, so a later change to the camera needs a new shader and
// pipeline state. The bias shifts the stored depths to keep lit surfaces from shadowing
// themselves; SetLitOutput leaves it at 0 for the visible passes. No render target format is set,
// as the pass writes depth alone.
std::shared_ptr<PixelShader> MakeShadowPixelShader(const ShadowCameraNode& shadowCamera,
                                                   DXGI_FORMAT depthFormat)
{
    auto pixelShader = std::make_shared<PixelShader>(nullptr, "main", "Empty", true);
    pixelShader->SetDepthStencilFormat(depthFormat);
    pixelShader->GetDepthStencilDesc().DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    D3D12_RASTERIZER_DESC& rasterizer = pixelShader->GetRasterizerDesc();
    rasterizer.FillMode = D3D12_FILL_MODE_SOLID;
    rasterizer.CullMode = D3D12_CULL_MODE_BACK;
    rasterizer.FrontCounterClockwise = FALSE;
    rasterizer.DepthClipEnable = TRUE;
    rasterizer.MultisampleEnable = FALSE;
    rasterizer.DepthBias = shadowCamera.GetDepthBias();
    rasterizer.DepthBiasClamp = shadowCamera.GetDepthBiasClamp();
    rasterizer.SlopeScaledDepthBias = shadowCamera.GetSlopeScaledDepthBias();
    return pixelShader;
}

// Without a resource D3D12 can't infer format or dimension, so the description has to be given in
// full. Reading through such a null view returns zeros, which lets a shader sample an empty slot
// without a valid texture behind it.
std::shared_ptr<ShaderResourceView> MakeDefaultTextureView(Device& device)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    desc.Texture2D.MostDetailedMip = 0;
    desc.Texture2D.MipLevels = 1;
    desc.Texture2D.PlaneSlice = 0;
    desc.Texture2D.ResourceMinLODClamp = 0.0f;
    return device.CreateShaderResourceView(nullptr, &desc);
}

// A clear bit leaves that root slot as the command list has it, so a caller starting on a list
// without these bindings has to raise the bits first. Bits outside 0x07, such as the pass data bit
// 0x10, have no effect here.
void BindLights(CommandList& commandList, const LightManager* lightManager, uint32_t dirtyFlags,
                const LitRootIndices& indices)
{
    static const LightManager kNoLights;
    const LightManager& lights = lightManager ? *lightManager : kNoLights;
    if (dirtyFlags & 0x01)
    {
        BindRecords(commandList, indices.pointLights, lights.GetPointLights());
    }
    if (dirtyFlags & 0x02)
    {
        BindRecords(commandList, indices.spotLights, lights.GetSpotLights());
    }
    if (dirtyFlags & 0x04)
    {
        BindRecords(commandList, indices.directionalLights, lights.GetDirectionalLights());
    }
    // The three counts share one block of constants, so a change to one list sends them all: with
    // dirtyFlags 0x02 just the spot array is bound again, yet the point and directional counts go
    // along unchanged.
    if (dirtyFlags & 0x07)
    {
        const LightProperties counts{static_cast<uint32_t>(lights.GetPointLights().size()),
                                     static_cast<uint32_t>(lights.GetSpotLights().size()),
                                     static_cast<uint32_t>(lights.GetDirectionalLights().size())};
        commandList.SetGraphics32BitConstants(indices.lightCounts, sizeof(LightProperties) / 4, &counts);
    }
}

void BindMaterial(CommandList& commandList, const Material& material, const ShaderResourceView& defaultView,
                  const LitRootIndices& indices)
{
    commandList.SetGraphicsDynamicConstantBuffer(indices.material, sizeof(MaterialProperties),
                                                 &material.GetMaterialProperties());
    // Every slot is written, even the empty ones, so no texture of the previously bound material
    // stays visible in this one. The cast relies on TextureType running from 0 to 10 in the order
    // of kTextureNames.
    for (uint32_t slot = 0; slot < kMaterialTextureCount; ++slot)
    {
        const std::shared_ptr<Texture> texture = material.GetTexture(static_cast<TextureType>(slot));
        if (texture)
        {
            commandList.SetShaderResourceView(indices.textures, slot, *texture,
                                              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        }
        else
        {
            commandList.SetShaderResourceView(indices.textures, slot, defaultView,
                                              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, 0,
                                              D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
        }
    }
}

// Calls drawGroup synchronously while iterating over the group table, so the callback must not add
// or remove groups. It may rebind other root parameters, but the two instance bindings have to
// stay in place until its last draw.
void ForEachInstanceGroup(
    CommandList& commandList, MeshManager& meshManager, uint32_t instanceDataIndex,
    uint32_t instanceIndexDataIndex,
    const std::function<void(const MeshNode& firstNode, uint32_t instanceCount)>& drawGroup)
{
    const auto& views = meshManager.GetInstanceViews();
    auto& visibleInstances = meshManager.GetVisibleInstances();
    for (const auto& [name, nodes] : meshManager.GetGroups())
    {
        const auto instanceView = views.find(name);
        // The order matters: emptiness is tested before front(), and the lookup result before it
        // is dereferenced.
        if (nodes.empty() || !nodes.front() || instanceView == views.end() || !instanceView->second)
        {
            continue;
        }
        commandList.SetShaderResourceView(instanceDataIndex, 0, *instanceView->second,
                                          D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE |
                                              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                          0, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
        // Indexing by name gives a group without an entry an empty list. Such a group isn't
        // skipped: BindRecords falls back to its spare record and drawGroup is called with a count
        // of 0.
        const std::vector<InstanceIndex>& visible = visibleInstances[name];
        BindRecords(commandList, instanceIndexDataIndex, visible);
        drawGroup(*nodes.front(), static_cast<uint32_t>(visible.size()));
    }
}
