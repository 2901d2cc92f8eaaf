/*
 * Prepares the pipeline for drawing single objects, with the pixel shader chosen at construction
 * as unlit, lit or decal. Setters collect matrices, material, lights and fog; Apply then binds the
 * pipeline and whatever has changed, and leaves the draw call to its caller. The usual cycle per
 * object is setters, Apply, draw. SetShadowMap writes into the current material, so it belongs
 * between SetMaterial and Apply.
 */
#include "render/effects/EffectPSO.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RootBinding.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderResourceView.h"
#include "render/LightManager.h"
#include "render/effects/EffectBindings.h"
#include "render/model/Material.h"

#include <directx/d3dx12.h>

#include <utility>

namespace
{

// Root parameter indices for both building and binding; NumRootParameters comes to 8 and has to
// stay last.
enum RootParameter : uint32_t
{
    MatricesCBParameter,
    MaterialCBParameter,
    LightPropertiesCBParameter,
    FogPropertiesParameter,
    PointLightsParameter,
    SpotLightsParameter,
    DirectionalLightsParameter,
    TexturesParameter,
    NumRootParameters
};

constexpr LitRootIndices kRootIndices{
    MaterialCBParameter, LightPropertiesCBParameter, FogPropertiesParameter, PointLightsParameter,
    SpotLightsParameter, DirectionalLightsParameter, TexturesParameter};

// Lighting is tested first, so false with true still gives the unlit shader, although the
// constructor turns culling off for it because enableDecal is set.
const char* PixelShaderFile(bool enableLighting, bool enableDecal)
{
    if (!enableLighting)
    {
        return "Unlit_PS.cso";
    }
    return enableDecal ? "Decal_PS.cso" : "Lighting_PS.cso";
}

} // namespace

// Both target formats are fixed here, so Apply is meant for passes that render to R8G8B8A8_UNORM
// with a D32_FLOAT depth buffer. The matrices are visible to the vertex stage alone, unlike the
// pass data of the instanced effect.
EffectPSO::EffectPSO(std::shared_ptr<Device> effectDevice, bool enableLighting, bool enableDecal)
    : device(std::move(effectDevice)), matrices(std::make_unique<EffectMatrices>()),
      enableLighting(enableLighting), enableDecal(enableDecal)
{
    const std::string pixelShaderFile = PixelShaderFile(enableLighting, enableDecal);
    vertexShader = LoadVertexShader("Basic_VS.cso");
    pixelShader = LoadPixelShader(pixelShaderFile);

    const D3D12_DESCRIPTOR_RANGE1 textureRange = MaterialTextureRange();
    CD3DX12_ROOT_PARAMETER1 rootParameters[NumRootParameters];
    rootParameters[MatricesCBParameter].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                 D3D12_SHADER_VISIBILITY_VERTEX);
    rootSignature = MakeLitRootSignature(*device, "RootSignFor" + pixelShaderFile, rootParameters,
                                         NumRootParameters, kRootIndices, textureRange);

    vertexShader->AddBindingName(MakeShaderBinding(0, 0, RootBinding::kConstantBuffer), "MatricesCB");
    AddLitPixelBindingNames(*pixelShader);
    SetMeshVertexInput(*vertexShader);
    // A decal is seen from both sides.
    SetLitOutput(*pixelShader, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT,
                 enableDecal ? D3D12_CULL_MODE_NONE : D3D12_CULL_MODE_BACK);

    pipelineState = device->CreateGraphicsPipelineState("PSOFor" + pixelShaderFile, rootSignature,
                                                        vertexShader, pixelShader);
    defaultTextureView = MakeDefaultTextureView(*device);
    fogProperties = FogProperties();
}

EffectPSO::~EffectPSO() = default;

// The four matrices share one constant buffer, so changing just the model matrix makes Apply
// rebuild and upload all of them.
void EffectPSO::SetModelMatrix(const Mat4& matrix)
{
    matrices->model = matrix;
    dirtyFlags |= Matrices;
}

void EffectPSO::SetViewMatrix(const Mat4& matrix)
{
    matrices->view = matrix;
    dirtyFlags |= Matrices;
}

void EffectPSO::SetProjectionMatrix(const Mat4& matrix)
{
    matrices->projection = matrix;
    dirtyFlags |= Matrices;
}

void EffectPSO::SetShadowMatrix(const Mat4& matrix)
{
    matrices->shadowTransform = matrix;
    dirtyFlags |= Matrices;
}

// Raises the bit even for the same material. Editing a material in place after Apply raises
// nothing, so pass it again to have the new values bound.
void EffectPSO::SetMaterial(const std::shared_ptr<Material>& newMaterial)
{
    material = newMaterial;
    dirtyFlags |= MaterialData;
}

void EffectPSO::SetLightManager(const std::shared_ptr<LightManager>& newLightManager)
{
    lightManager = newLightManager;
    dirtyFlags |= AllLights;
}

void EffectPSO::SetFogProperties(const Vec4& color, float start, float range)
{
    fogProperties.FogColor = color;
    fogProperties.FogStart = start;
    fogProperties.FogRange = range;
}

// The map isn't remembered by the effect: without a material the call does nothing, and a material
// set later doesn't receive it.
void EffectPSO::SetShadowMap(const std::shared_ptr<Texture>& texture)
{
    if (material)
    {
        material->SetTexture(TextureType::Shadow, texture);
    }
}

// The pipeline state and root signature are set on every call, the dirty data after them, so the
// bindings refer to this effect's root indices.
void EffectPSO::Apply(CommandList& commandList)
{
    commandList.SetPipelineState(*pipelineState);
    commandList.SetGraphicsRootSignature(*rootSignature);

    if (dirtyFlags & Matrices)
    {
        const MatricesCB matricesCB =
            MakeMatricesCB(matrices->model, matrices->view, matrices->projection, matrices->shadowTransform);
        commandList.SetGraphicsDynamicConstantBuffer(MatricesCBParameter, sizeof(MatricesCB), &matricesCB);
    }
    // With no material the parameter and its textures stay as they were. The bit is cleared below
    // all the same, and the next SetMaterial raises it again.
    if ((dirtyFlags & MaterialData) && material)
    {
        BindMaterial(commandList, *material, *defaultTextureView, kRootIndices);
    }
    BindLights(commandList, lightManager.get(), dirtyFlags, kRootIndices);
    // Sent without a dirty bit, which is why SetFogProperties raises none.
    commandList.SetGraphics32BitConstants(FogPropertiesParameter, kFogPropertiesConstants, &fogProperties);

    dirtyFlags = 0;
}
