/*
 * Asks the device made by the GpuTest fixture what it supports and checks the answers against
 * fixed expectations. The first two tests go through CheckFeatureSupport, where the caller fills
 * the input fields of a structure and the call writes the rest back into it. The third follows COM
 * interface queries and the private data kept on an object. None of them records GPU work, so the
 * fixture's list is still open and empty when teardown begins.
 */
#include "GpuTest.h"

#include <d3d12sdklayers.h>

namespace
{

using FeatureTest = GpuTest;

TEST_F(FeatureTest, RootSignatureAndOptionsAnswerWhatTheFrameworkAsks)
{
    // HighestVersion is both input and output: the caller passes the newest version it knows, and
    // the reply may be lowered. Getting 1.1 back means the request was met in full.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE rootSignature{D3D_ROOT_SIGNATURE_VERSION_1_1};
    ASSERT_EQ(
        device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &rootSignature, sizeof(rootSignature)),
        S_OK);
    EXPECT_EQ(rootSignature.HighestVersion, D3D_ROOT_SIGNATURE_VERSION_1_1);
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options)), S_OK);
    EXPECT_EQ(options.ResourceHeapTier, D3D12_RESOURCE_HEAP_TIER_2);
    // A size four bytes short of the structure has to be refused, so the size argument must match
    // the structure exactly.
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options) - 4),
              E_INVALIDARG);
}

TEST_F(FeatureTest, FormatSupportComesFromTheDriver)
{
    // All bits in required must be reported and no bit in absent may be; bits in neither mask are
    // not checked, so drivers may differ there.
    struct Case
    {
        DXGI_FORMAT format;
        D3D12_FORMAT_SUPPORT1 required;
        D3D12_FORMAT_SUPPORT1 absent;
    };
    const Case cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM,
         D3D12_FORMAT_SUPPORT1_RENDER_TARGET | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE |
             D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW | D3D12_FORMAT_SUPPORT1_BLENDABLE,
         D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL},
        {DXGI_FORMAT_D32_FLOAT,
         D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE_COMPARISON,
         D3D12_FORMAT_SUPPORT1_RENDER_TARGET},
        {DXGI_FORMAT_R16_UINT, D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER, D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL},
        {DXGI_FORMAT_R32G32B32_FLOAT, D3D12_FORMAT_SUPPORT1_IA_VERTEX_BUFFER,
         D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL},
        {DXGI_FORMAT_BC1_UNORM_SRGB, D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE,
         D3D12_FORMAT_SUPPORT1_RENDER_TARGET},
    };
    for (const Case& c : cases)
    {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support{c.format, D3D12_FORMAT_SUPPORT1_NONE,
                                                  D3D12_FORMAT_SUPPORT2_NONE};
        // ASSERT ends the whole test at the first format whose query fails, while the EXPECT
        // checks below let the remaining formats run.
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support)), S_OK)
            << c.format;
        EXPECT_EQ(support.Support1 & c.required, c.required) << c.format;
        EXPECT_EQ(support.Support1 & c.absent, 0) << c.format;
    }
    // A format the layer does not handle makes the query itself fail with E_FAIL, instead of
    // succeeding with empty support masks.
    D3D12_FEATURE_DATA_FORMAT_SUPPORT unknown{DXGI_FORMAT_YUY2, D3D12_FORMAT_SUPPORT1_NONE,
                                              D3D12_FORMAT_SUPPORT2_NONE};
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &unknown, sizeof(unknown)), E_FAIL);
}

TEST_F(FeatureTest, InterfacesAreFoundByTheirIids)
{
    ComPtr<ID3D12Device> base;
    ASSERT_EQ(device.As(&base), S_OK);
    // The two pointers have different static types, so they are compared as raw addresses.
    EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(device.Get()));
    ComPtr<ID3D12InfoQueue> infoQueue;
    // A refused query must also leave the output pointer null, not only return an error.
    EXPECT_EQ(device.As(&infoQueue), E_NOINTERFACE);
    EXPECT_EQ(infoQueue, nullptr);

    ComPtr<ID3D12CommandList> plain;
    ASSERT_EQ(list.As(&plain), S_OK);
    EXPECT_EQ(plain->GetType(), D3D12_COMMAND_LIST_TYPE_DIRECT);
    ComPtr<ID3D12Device> owner;
    ASSERT_EQ(list->GetDevice(IID_PPV_ARGS(&owner)), S_OK);
    EXPECT_EQ(owner.Get(), base.Get());
    EXPECT_EQ(queue->SetName(L"Direct Command Queue"), S_OK);

    const GUID key{0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
    const std::uint32_t stored = 0xC0FFEE;
    ASSERT_EQ(fence->SetPrivateData(key, sizeof(stored), &stored), S_OK);
    std::uint32_t read = 0;
    // On input readSize gives the capacity of the destination, which is why it starts as
    // sizeof(read).
    UINT readSize = sizeof(read);
    ASSERT_EQ(fence->GetPrivateData(key, &readSize, &read), S_OK);
    EXPECT_EQ(read, stored);
}

} // namespace
