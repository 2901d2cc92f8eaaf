// The Direct3D 12 runtime's exported functions (declared by d3d12.h) and the shader blob reader.

#include "platform/d3d12vk/Blob.h"
#include "platform/d3d12vk/D3DCompiler.h"
#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/RootSignatureFormat.h"
#include "platform/d3d12vk/VulkanAdapter.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinErrors.h"

#include <wsl/wrladapter.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using d3d12vk::Fail;

namespace
{

// Checks and encodes a root signature for both exported serialize functions. The output pointers
// that were given are cleared first, so a caller never sees a stale blob after a failure; the
// error blob is optional, the result blob is not.
HRESULT Serialize(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, ID3DBlob** blob, ID3DBlob** errorBlob)
{
    if (errorBlob)
    {
        *errorBlob = nullptr;
    }
    if (!blob)
    {
        return E_INVALIDARG;
    }
    *blob = nullptr;
    d3d12vk::RootSignatureLayout layout;
    std::string error;
    if (!d3d12vk::ReadRootSignatureDesc(desc, layout, error))
    {
        // The same text goes to the caller's error blob and to the failure report, so it isn't
        // lost when no error blob was asked for.
        if (errorBlob)
        {
            *errorBlob = d3d12vk::Blob::MakeText(error);
        }
        return Fail(E_INVALIDARG, "D3D12SerializeVersionedRootSignature: %s", error.c_str());
    }
    *blob = d3d12vk::Blob::Make(d3d12vk::SerializeRootSignature(layout));
    return S_OK;
}

} // namespace

HRESULT WINAPI D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                                 void** device)
{
    // Feature levels are ordered numerically: 12_0 (0xc000) and 12_1 (0xc100) pass, 12_2 (0xc200)
    // is refused.
    if (minimumFeatureLevel > D3D_FEATURE_LEVEL_12_1)
    {
        return Fail(DXGI_ERROR_UNSUPPORTED, "D3D12CreateDevice: feature level 0x%x is above 12_1",
                    minimumFeatureLevel);
    }
    const std::uint8_t* uuid = nullptr;
    Microsoft::WRL::ComPtr<IVulkanAdapter> vulkanAdapter;
    // Without an adapter the uuid stays null, and the choice of device is left to Device::Make.
    if (adapter)
    {
        if (FAILED(adapter->QueryInterface(__uuidof(IVulkanAdapter),
                                           reinterpret_cast<void**>(vulkanAdapter.GetAddressOf()))))
        {
            return Fail(E_INVALIDARG, "D3D12CreateDevice: the adapter does not come from this layer's DXGI");
        }
        // The pointer comes from the adapter, which vulkanAdapter keeps referenced until after
        // Device::Make has used it.
        uuid = vulkanAdapter->GetVulkanDeviceUuid();
    }
    d3d12vk::Device* made = nullptr;
    const HRESULT result = d3d12vk::Device::Make(uuid, &made);
    if (FAILED(result))
    {
        return result;
    }
    return d3d12vk::HandOut(made, riid, device);
}

HRESULT WINAPI D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc,
                                                    ID3DBlob** blob, ID3DBlob** errorBlob)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "D3D12SerializeVersionedRootSignature: no description");
    }
    return Serialize(*desc, blob, errorBlob);
}

HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc,
                                           D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                           ID3DBlob** errorBlob)
{
    if (!desc || version != D3D_ROOT_SIGNATURE_VERSION_1_0)
    {
        return Fail(E_INVALIDARG, "D3D12SerializeRootSignature: needs a version 1.0 description");
    }
    // Wrapping the 1.0 description lets both entry points share Serialize. The copy is shallow:
    // its parameter and sampler pointers still refer to the caller's arrays, which only have to
    // last for this call.
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC versioned{};
    versioned.Version = D3D_ROOT_SIGNATURE_VERSION_1_0;
    versioned.Desc_1_0 = *desc;
    return Serialize(versioned, blob, errorBlob);
}

HRESULT WINAPI D3D12GetDebugInterface(REFIID, void** debug)
{
    if (debug)
    {
        *debug = nullptr;
    }
    // There is no debug layer; Vulkan's validation layer takes its role (SKYVALE_VK_VALIDATION=1).
    return E_NOINTERFACE;
}

HRESULT WINAPI D3DReadFileToBlob(LPCWSTR fileName, ID3DBlob** contents)
{
    if (!fileName || !contents)
    {
        return E_INVALIDARG;
    }
    *contents = nullptr;
    const std::string name = NarrowFromWide(fileName);
    // Binary mode keeps the bytes of the compiled shader free of any newline translation.
    std::ifstream file(name, std::ios::binary);
    if (!file)
    {
        return Fail(HRESULT_E_FILE_NOT_FOUND, "D3DReadFileToBlob: cannot open \"%s\"", name.c_str());
    }
    // A directory opens, but reading it fails inside the stream buffer, which throws; Windows refuses to
    // open one as a file at all.
    std::error_code error;
    // The overload with an error code doesn't throw; if the query itself fails it returns false
    // and the read below decides. A missing file has already been answered above.
    if (std::filesystem::is_directory(name, error))
    {
        return Fail(E_ACCESSDENIED, "D3DReadFileToBlob: \"%s\" is a directory", name.c_str());
    }
    std::vector<std::uint8_t> bytes;
    try
    {
        // Stream buffer iterators take every byte as it is, whitespace included; an empty file
        // gives an empty vector.
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    catch (const std::exception&)
    {
        // An exception is turned into the stream's bad state, so both ways a read can fail end in
        // the one check below, and a partly read file never reaches the caller.
        file.setstate(std::ios::badbit);
    }
    if (file.bad())
    {
        return Fail(E_FAIL, "D3DReadFileToBlob: reading \"%s\" failed", name.c_str());
    }
    *contents = d3d12vk::Blob::Make(std::move(bytes));
    return S_OK;
}
