/*
 * Binds the pipeline and matrices for depth-only drawing of single meshes in the shadow pass. The
 * matrix setters store their input and raise one dirty bit; Apply binds, uploads the combined
 * record if the bit is up, and clears it. Apply draws nothing, so the caller issues the draw after
 * it and calls Apply again once a matrix has changed.
 */
#include "render/effects/EffectShadowPSO.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RootBinding.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderResourceView.h"
#include "render/ShadowManager.h"
#include "render/effects/EffectBindings.h"
#include "render/effects/EffectRecords.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <stdexcept>
#include <utility>

EffectShadowPSO::EffectShadowPSO(std::shared_ptr<Device> effectDevice, std::shared_ptr<ShadowManager> manager)
    : device(std::move(effectDevice)), shadowManager(std::move(manager))
{
    const std::shared_ptr<ShadowCameraNode> shadowCamera =
        shadowManager ? shadowManager->GetShadowCamera() : nullptr;
    // Stops before MakeShadowPixelShader dereferences the camera; a null manager ends here too.
    if (!shadowCamera)
    {
        throw std::invalid_argument("EffectShadowPSO needs a shadow manager that holds a shadow camera.");
    }
    vertexShader = LoadVertexShader("BasicShadow_VS.cso");
    pixelShader = MakeShadowPixelShader(*shadowCamera, shadowManager->GetDepthFormat());

    CD3DX12_ROOT_PARAMETER1 rootParameters[1];
    // Register b0 in space0, the binding named MatricesCB below; as the only parameter it has
    // index 0, which Apply uses for the upload.
    rootParameters[0].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_VERTEX);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC rootSignatureDesc;
    rootSignatureDesc.Init_1_1(1, rootParameters, 0, nullptr, ShadowRootSignatureFlags());
    rootSignature = device->CreateRootSignature("RootSignForBasicShadow", rootSignatureDesc);

    vertexShader->AddBindingName(MakeShaderBinding(0, 0, RootBinding::kConstantBuffer), "MatricesCB");
    SetMeshVertexInput(*vertexShader);
    pipelineState =
        device->CreateGraphicsPipelineState("PSOForBasicShadow", rootSignature, vertexShader, pixelShader);
    defaultTextureView = MakeDefaultTextureView(*device);
}

EffectShadowPSO::~EffectShadowPSO() = default;

void EffectShadowPSO::SetModelMatrix(const Mat4& matrix)
{
    model = matrix;
    dirtyFlags |= kDirtyMatrices;
}

void EffectShadowPSO::SetViewMatrix(const Mat4& matrix)
{
    view = matrix;
    dirtyFlags |= kDirtyMatrices;
}

void EffectShadowPSO::SetProjectionMatrix(const Mat4& matrix)
{
    projection = matrix;
    dirtyFlags |= kDirtyMatrices;
}

void EffectShadowPSO::Apply(CommandList& commandList)
{
    commandList.SetPipelineState(*pipelineState);
    commandList.SetGraphicsRootSignature(*rootSignature);
    if (dirtyFlags & kDirtyMatrices)
    {
        // The lit record without its shadow transform.
        const MatricesCB matricesCB = MakeMatricesCB(model, view, projection, Mat4::Identity());
        // Four matrices of 64 bytes make 256 of the record's 320; the identity passed above lies
        // past them and is not uploaded.
        commandList.SetGraphicsDynamicConstantBuffer(0, kShadowMatricesCBSize, &matricesCB);
    }
    // The flag starts raised, so the first Apply uploads even if no setter was called.
    dirtyFlags = 0;
}
