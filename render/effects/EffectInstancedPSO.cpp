/*
 * Renders groups of instanced meshes with lighting, fog and an optional shadow map. The
 * constructor builds shaders, root signature and pipeline state once; the setters store their
 * values, and those feeding the pass record or the light lists can raise dirty bits. DrawInstances
 * uploads what the bits mark, sends the fog constants regardless, and then binds and draws group
 * by group. Set all inputs before that call, because it clears the bits at its end.
 */
#include "render/effects/EffectInstancedPSO.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RootBinding.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderResourceView.h"
#include "render/LightManager.h"
#include "render/MeshDraw.h"
#include "render/MeshManager.h"
#include "render/ShadowManager.h"
#include "render/effects/EffectBindings.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <utility>

namespace
{

// The enumerator values are the root parameter indices, used both to build the root signature and
// to bind at draw time, so reordering is harmless as long as both go through these names.
// NumRootParameters has to stay last: it comes to 10 and sizes the parameter array.
enum RootParameter : uint32_t
{
    PerPassDataParameter,
    InstanceDataParameter,
    InstanceIndexDataParameter,
    MaterialCBParameter,
    LightPropertiesCBParameter,
    FogPropertiesCBParameter,
    PointLightsParameter,
    SpotLightsParameter,
    DirectionalLightsParameter,
    TexturesParameter,
    NumRootParameters
};

// Filled by position, and all members are uint32_t, so two swapped entries would compile and bind
// data to the wrong parameter. The order has to be that of LitRootIndices.
constexpr LitRootIndices kRootIndices{
    MaterialCBParameter, LightPropertiesCBParameter, FogPropertiesCBParameter, PointLightsParameter,
    SpotLightsParameter, DirectionalLightsParameter, TexturesParameter};

constexpr const char* kVertexShaderFile = "BaseInstanced_VS.cso";
constexpr const char* kPixelShaderFile = "BaseInstanced_PS.cso";

} // namespace

// The steps build on each other: the root signature and all shader settings have to be complete
// before CreateGraphicsPipelineState takes them. The two formats have to match the targets bound
// when DrawInstances runs, as D3D12 requires of a pipeline state.
EffectInstancedPSO::EffectInstancedPSO(std::shared_ptr<Device> effectDevice, DXGI_FORMAT backBufferFormat,
                                       DXGI_FORMAT depthBufferFormat)
    : device(std::move(effectDevice)), renderTargetFormat(backBufferFormat), depthFormat(depthBufferFormat)
{
    vertexShader = LoadVertexShader(kVertexShaderFile);
    pixelShader = LoadPixelShader(kPixelShaderFile);

    // The root parameter keeps a pointer to this range, as it does for textureRange, so both are
    // locals that last until the root signature is created.
    const CD3DX12_DESCRIPTOR_RANGE1 instanceRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 1,
                                                  D3D12_DESCRIPTOR_RANGE_FLAG_NONE,
                                                  D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
    const D3D12_DESCRIPTOR_RANGE1 textureRange = MaterialTextureRange();
    CD3DX12_ROOT_PARAMETER1 rootParameters[NumRootParameters];
    // Visible to all stages because the vertex and the pixel shader both read gPerPassData; the
    // two instance parameters below are for the vertex stage alone.
    rootParameters[PerPassDataParameter].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                  D3D12_SHADER_VISIBILITY_ALL);
    rootParameters[InstanceDataParameter].InitAsDescriptorTable(1, &instanceRange,
                                                                D3D12_SHADER_VISIBILITY_VERTEX);
    rootParameters[InstanceIndexDataParameter].InitAsShaderResourceView(1, 1, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                        D3D12_SHADER_VISIBILITY_VERTEX);
    rootSignature = MakeLitRootSignature(*device, std::string("RootSignFor") + kPixelShaderFile,
                                         rootParameters, NumRootParameters, kRootIndices, textureRange);

    AddInstancedVertexBindingNames(*vertexShader);
    pixelShader->AddBindingName(MakeShaderBinding(0, 0, RootBinding::kConstantBuffer), "gPerPassData");
    pixelShader->AddBindingName(MakeShaderBinding(2, 0, RootBinding::kConstantBuffer), "FogPropertiesCB");
    AddLitPixelBindingNames(*pixelShader);
    SetMeshVertexInput(*vertexShader);
    SetLitOutput(*pixelShader, renderTargetFormat, depthFormat, D3D12_CULL_MODE_BACK);

    pipelineState = device->CreateGraphicsPipelineState(std::string("PSOFor") + kPixelShaderFile,
                                                        rootSignature, vertexShader, pixelShader);
    defaultTextureView = MakeDefaultTextureView(*device);
    fogProperties = FogProperties();
}

EffectInstancedPSO::~EffectInstancedPSO() = default;

// Like the other setters it only records the value. Several changes before one DrawInstances
// therefore cost a single upload of the pass record, which is always rebuilt as a whole.
void EffectInstancedPSO::SetViewMatrix(const Mat4& matrix)
{
    view = matrix;
    dirtyFlags |= PassData;
}

void EffectInstancedPSO::SetProjectionMatrix(const Mat4& matrix)
{
    projection = matrix;
    dirtyFlags |= PassData;
}

void EffectInstancedPSO::SetDepthRange(float nearZ, float farZ)
{
    sizes.nearZ = nearZ;
    sizes.farZ = farZ;
    dirtyFlags |= PassData;
}

// The shadow transform is part of the pass record, hence PassData. The manager is kept, not its
// camera, which DrawInstances asks for anew on each call.
void EffectInstancedPSO::SetShadowManager(const std::shared_ptr<ShadowManager>& newShadowManager)
{
    shadowManager = newShadowManager;
    dirtyFlags |= PassData;
}

void EffectInstancedPSO::SetMeshManager(const std::shared_ptr<MeshManager>& newMeshManager)
{
    meshManager = newMeshManager;
    dirtyFlags |= PassData;
}

// The bits follow this call and not the contents of the manager: after lights change inside the
// same manager, call this again to have the arrays and counts uploaded. Null is allowed and yields
// zero lights.
void EffectInstancedPSO::SetLightManager(const std::shared_ptr<LightManager>& newLightManager)
{
    lightManager = newLightManager;
    dirtyFlags |= AllLights;
}

void EffectInstancedPSO::SetRenderTargetSize(float width, float height)
{
    sizes.width = width;
    sizes.height = height;
}

void EffectInstancedPSO::SetShadowMap(const std::shared_ptr<Texture>& texture)
{
    shadowMap = texture;
}

// Raises no bit, since DrawInstances sends the fog constants on every call.
void EffectInstancedPSO::SetFogProperties(const Vec4& color, float start, float range)
{
    fogProperties.FogColor = color;
    fogProperties.FogStart = start;
    fogProperties.FogRange = range;
}

// Bindings are made from the widest scope to the narrowest: pass data, lights and fog once,
// instance data per group, material per mesh. A missing mesh manager skips the draws, but the
// uploads still happen and the bits are still cleared.
void EffectInstancedPSO::DrawInstances(CommandList& commandList, const GameTimerDelta& timer)
{
    // The root signature comes before any binding, because a change of root signature invalidates
    // the root arguments set earlier.
    commandList.SetPipelineState(*pipelineState);
    commandList.SetGraphicsRootSignature(*rootSignature);

    // Without a shadow map this frame, no camera's transform and no earlier copy is used: the materials'
    // Shadow slots are emptied and the transform is the identity.
    const std::shared_ptr<ShadowCameraNode> shadowCamera =
        shadowManager && shadowMap ? shadowManager->GetShadowCamera() : nullptr;
    // Derived from the camera and not from shadowMap alone, so a manager that returns no camera
    // also turns the map off.
    const std::shared_ptr<Texture> frameShadowMap = shadowCamera ? shadowMap : nullptr;
    if (dirtyFlags & PassData)
    {
        const PerPassData perPassData =
            MakePerPassData(view, projection, sizes, timer,
                            shadowCamera ? shadowCamera->GetShadowTransform() : Mat4::Identity());
        commandList.SetGraphicsDynamicConstantBuffer(PerPassDataParameter, sizeof(PerPassData), &perPassData);
    }
    BindLights(commandList, lightManager.get(), dirtyFlags, kRootIndices);
    commandList.SetGraphics32BitConstants(FogPropertiesCBParameter, kFogPropertiesConstants, &fogProperties);

    if (meshManager)
    {
        // Capturing by reference is fine here because the callback is used only during this call.
        // One node stands for its whole group, so each of its meshes is drawn with the same
        // instanceCount.
        ForEachInstanceGroup(commandList, *meshManager, InstanceDataParameter, InstanceIndexDataParameter,
                             [&](const MeshNode& firstNode, uint32_t instanceCount)
                             {
                                 for (const std::shared_ptr<Mesh>& mesh : firstNode.GetMeshes())
                                 {
                                     const std::shared_ptr<Material>& material = mesh->GetMaterial();
                                     // Nothing to shade without a material; transparent ones are left out of
                                     // the lit passes.
                                     if (!material || IsTransparent(*material))
                                     {
                                         continue;
                                     }
                                     // Has to precede BindMaterial, which reads the slot. It
                                     // changes the material object itself, so the map stays in it
                                     // after the draw until someone writes the slot again.
                                     material->SetTexture(TextureType::Shadow, frameShadowMap);
                                     BindMaterial(commandList, *material, *defaultTextureView, kRootIndices);
                                     DrawMesh(commandList, *mesh, instanceCount);
                                 }
                             });
    }

    // From here on just the setters raise bits again; a second call without one reuses the pass
    // data and light bindings already on the command list.
    dirtyFlags = 0;
}
