/*
 * Records the depth-only draws of instanced meshes for the shadow pass. The constructor builds the
 * root signature and pipeline once; the matrix, depth range and mesh manager setters store their
 * value and raise the dirty bit that DrawInstances reads. DrawInstances binds the pipeline,
 * uploads the pass record if the bit is up, then walks the mesh manager's groups and draws. Set
 * the inputs before that call; it sets no render target or viewport itself.
 */
#include "render/effects/EffectShadowInstancedPSO.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderResourceView.h"
#include "render/MeshDraw.h"
#include "render/MeshManager.h"
#include "render/ShadowManager.h"
#include "render/effects/EffectBindings.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace
{

// The values are root parameter indices: the constructor fills the array with them and
// DrawInstances binds by them, so NumRootParameters stays last to give the count, 3.
enum RootParameter : uint32_t
{
    PerPassDataParameter,
    InstanceDataParameter,
    InstanceIndexDataParameter,
    NumRootParameters
};

constexpr const char* kVertexShaderFile = "BaseInstanced_VS.cso";

} // namespace

EffectShadowInstancedPSO::EffectShadowInstancedPSO(std::shared_ptr<Device> effectDevice,
                                                   std::shared_ptr<ShadowManager> manager)
    : device(std::move(effectDevice)), shadowManager(std::move(manager))
{
    // A null manager and a manager without a camera both end as null here, so the one check below
    // covers both before the camera is dereferenced.
    const std::shared_ptr<ShadowCameraNode> shadowCamera =
        shadowManager ? shadowManager->GetShadowCamera() : nullptr;
    if (!shadowCamera)
    {
        throw std::invalid_argument(
            "EffectShadowInstancedPSO needs a shadow manager that holds a shadow camera.");
    }
    vertexShader = LoadVertexShader(kVertexShaderFile);
    pixelShader = MakeShadowPixelShader(*shadowCamera, shadowManager->GetDepthFormat());

    // One descriptor at t0 in space1; the index list below takes t1 in the same space, and the
    // pass constants b0 in space0. These registers must match the vertex shader's declarations.
    const CD3DX12_DESCRIPTOR_RANGE1 instanceRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 1,
                                                  D3D12_DESCRIPTOR_RANGE_FLAG_NONE,
                                                  D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
    CD3DX12_ROOT_PARAMETER1 rootParameters[NumRootParameters];
    rootParameters[PerPassDataParameter].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                  D3D12_SHADER_VISIBILITY_ALL);
    rootParameters[InstanceDataParameter].InitAsDescriptorTable(1, &instanceRange,
                                                                D3D12_SHADER_VISIBILITY_VERTEX);
    rootParameters[InstanceIndexDataParameter].InitAsShaderResourceView(1, 1, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                                                        D3D12_SHADER_VISIBILITY_VERTEX);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC rootSignatureDesc;
    rootSignatureDesc.Init_1_1(NumRootParameters, rootParameters, 0, nullptr, ShadowRootSignatureFlags());
    rootSignature =
        device->CreateRootSignature(std::string("RootSignFor") + kVertexShaderFile, rootSignatureDesc);

    // Names and input layout go onto the shader before the pipeline is created from it.
    AddInstancedVertexBindingNames(*vertexShader);
    SetMeshVertexInput(*vertexShader);
    pipelineState = device->CreateGraphicsPipelineState(std::string("PSOFor") + kVertexShaderFile,
                                                        rootSignature, vertexShader, pixelShader);
    defaultTextureView = MakeDefaultTextureView(*device);
}

EffectShadowInstancedPSO::~EffectShadowInstancedPSO() = default;

void EffectShadowInstancedPSO::SetMeshManager(const std::shared_ptr<MeshManager>& newMeshManager)
{
    // With null, DrawInstances still binds the pipeline and uploads but draws nothing.
    meshManager = newMeshManager;
    dirtyFlags |= kDirtyPassData;
}

void EffectShadowInstancedPSO::SetViewMatrix(const Mat4& matrix)
{
    view = matrix;
    dirtyFlags |= kDirtyPassData;
}

void EffectShadowInstancedPSO::SetProjectionMatrix(const Mat4& matrix)
{
    projection = matrix;
    dirtyFlags |= kDirtyPassData;
}

void EffectShadowInstancedPSO::SetDepthRange(float nearZ, float farZ)
{
    sizes.nearZ = nearZ;
    sizes.farZ = farZ;
    dirtyFlags |= kDirtyPassData;
}

void EffectShadowInstancedPSO::SetRenderTargetSize(float width, float height)
{
    sizes.width = width;
    sizes.height = height;
}

void EffectShadowInstancedPSO::DrawInstances(CommandList& commandList, const GameTimerDelta& timer)
{
    commandList.SetPipelineState(*pipelineState);
    // The root signature comes before the constants because root parameter indices refer to the
    // signature that is bound.
    commandList.SetGraphicsRootSignature(*rootSignature);
    if (dirtyFlags & kDirtyPassData)
    {
        // The lit layout up to its shadow transform, which this pass has no use for.
        const PerPassData perPassData = MakePerPassData(view, projection, sizes, timer, Mat4::Identity());
        commandList.SetGraphicsDynamicConstantBuffer(PerPassDataParameter, kShadowPerPassDataSize,
                                                     &perPassData);
    }

    if (meshManager)
    {
        // Every mesh casts a shadow, whatever its material.
        ForEachInstanceGroup(commandList, *meshManager, InstanceDataParameter, InstanceIndexDataParameter,
                             [&](const MeshNode& firstNode, uint32_t instanceCount)
                             {
                                 // The first node's meshes stand for the whole group: with 3
                                 // meshes and a count of 50, this makes 3 DrawMesh calls of 50
                                 // instances each.
                                 for (const std::shared_ptr<Mesh>& mesh : firstNode.GetMeshes())
                                 {
                                     DrawMesh(commandList, *mesh, instanceCount);
                                 }
                             });
    }
    dirtyFlags = 0;
}
