/*
 * Builds the platform root signature from the layout's own copy of a description. Setting a
 * description drops the old object, reads the new layout and creates at once; the getter creates
 * only if that has not succeeded yet.
 */
#include "d3d12/RootSignature.h"

#include "d3d12/Device.h"
#include "d3d12/ThrowIfFailed.h"
#include "platform/win32/WideText.h"

#include <dxguids/dxguids.h>

RootSignature::RootSignature(Device* device) : device(device) {}

void RootSignature::SetRootSignatureDesc(const D3D12_ROOT_SIGNATURE_DESC1& rootSignatureDesc)
{
    // Cleared before anything can throw, so a failed attempt does not leave the old object looking
    // current.
    isCreated = false;
    d3d12RootSignature.Reset();
    layout.SetRootSignatureDesc(rootSignatureDesc);
    Create();
}

Microsoft::WRL::ComPtr<ID3D12RootSignature> RootSignature::GetD3D12RootSignature()
{
    if (!isCreated)
    {
        Create();
    }
    return d3d12RootSignature;
}

void RootSignature::Create()
{
    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc = layout.GetRootSignatureDesc();
    Microsoft::WRL::ComPtr<ID3DBlob> rootSignatureBlob;
    Microsoft::WRL::ComPtr<ID3DBlob> errorBlob;
    ThrowIfFailed(D3D12SerializeVersionedRootSignature(&desc, &rootSignatureBlob, &errorBlob));
    ThrowIfFailed(device->GetD3D12Device()->CreateRootSignature(0, rootSignatureBlob->GetBufferPointer(),
                                                                rootSignatureBlob->GetBufferSize(),
                                                                IID_PPV_ARGS(&d3d12RootSignature)));
    // The name reaches the platform object only here, so it has to be set before creation to show
    // up there.
    if (!name.empty())
    {
        d3d12RootSignature->SetName(WideFromNarrow(name).c_str());
    }
    // Set last, so an exception above leaves the next request to try again.
    isCreated = true;
}
