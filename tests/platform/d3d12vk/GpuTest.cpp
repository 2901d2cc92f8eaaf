/*
 * Builds a fresh device, queue, command list and fence around each test, and offers helpers that
 * upload data, run the list and read results back. SetUp takes a baseline of the validation error
 * count and hooks an observer that collects SPIR-V modules; TearDown releases the objects and then
 * judges the errors, leaks and modules. The helpers share one list, one allocator and one rising
 * fence value, and each submission is waited for before the list is reused. The read helpers
 * submit whatever the test has recorded so far along with their own copy.
 */
#include "GpuTest.h"

#include "platform/d3d12vk/LiveObjects.h"
#include "platform/d3d12vk/SpirvRewrite.h"
#include "platform/d3d12vk/VulkanInstance.h"

#include <spirv-tools/libspirv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace
{

// Guards modules, which the observer callback appends to while the fixture clears and copies it.
std::mutex modulesMutex;
std::vector<std::vector<std::uint32_t>> modules;

void KeepModule(const std::vector<std::uint32_t>& words)
{
    const std::lock_guard lock(modulesMutex);
    modules.push_back(words);
}

// The validator's verdict on a module for Vulkan 1.3; empty when it passes.
std::string Validate(const std::vector<std::uint32_t>& words)
{
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    spv_const_binary_t binary{words.data(), words.size()};
    const spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::string message;
    if (result != SPV_SUCCESS)
    {
        // A failure may come without diagnostic text, so a fixed message stands in; an empty
        // string would read as a pass.
        message = diagnostic && diagnostic->error ? diagnostic->error : "invalid module";
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return message;
}

} // namespace

void GpuTest::SetUp()
{
    // Every gpu test runs under the Khronos validation layer when it is installed.
    setenv("SKYVALE_VK_VALIDATION", "1", 1);
    // With the synchronisation checks, whose hazards count as errors, unless other checks are asked for.
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
    // The count runs on from test to test, so TearDown compares it with this baseline and not with
    // zero.
    validationErrorsBefore = d3d12vk::VulkanInstance::ValidationErrorCount();
    {
        const std::lock_guard lock(modulesMutex);
        modules.clear();
    }
    d3d12vk::SetSpirvObserver(&KeepModule);
    // Stops before anything is created if objects are already alive, since they would otherwise be
    // counted against this test at teardown.
    ASSERT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
    const D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE,
                                             0};
    ASSERT_EQ(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), S_OK);
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                        IID_PPV_ARGS(&list)),
              S_OK);
    // Starts at 0, like fenceValue, so the first signal of 1 is a value the fence has not reached
    // yet.
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
    // The first FALSE makes the event auto-reset: a successful wait clears it, ready for the next
    // WaitForQueue.
    event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
}

void GpuTest::TearDown()
{
    // GoogleTest calls TearDown even when an ASSERT cut SetUp short, so either pointer may still
    // be null. The wait lets the GPU finish with the objects before they are released.
    if (queue && fence)
    {
        WaitForQueue(queue.Get());
    }
    list.Reset();
    allocator.Reset();
    fence.Reset();
    queue.Reset();
    device.Reset();
    CloseHandle(event);
    // Checked only after the resets above, because the fixture's own objects would count as alive.
    // Resources held in a test's local variables are gone by now, as the test body has returned.
    // Comparing the errors afterwards also catches any reported during release.
    EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
    EXPECT_EQ(d3d12vk::VulkanInstance::ValidationErrorCount(), validationErrorsBefore)
        << "the Vulkan validation layer reported errors (see stderr)";
    d3d12vk::SetSpirvObserver(nullptr);
    for (const std::vector<std::uint32_t>& words : RewrittenModules())
    {
        EXPECT_EQ(Validate(words), "") << "a SPIR-V module the layer made is invalid";
    }
}

std::vector<std::vector<std::uint32_t>> GpuTest::RewrittenModules()
{
    // Returns a copy made under the lock, so callers can walk the modules without holding it.
    const std::lock_guard lock(modulesMutex);
    return modules;
}

void GpuTest::WaitForQueue(ID3D12CommandQueue* target)
{
    // The value is raised before each signal, so no two waits share one. The target may be a queue
    // other than the fixture's own, since the fence belongs to the device.
    ASSERT_EQ(target->Signal(fence.Get(), ++fenceValue), S_OK);
    ASSERT_EQ(fence->SetEventOnCompletion(fenceValue, event), S_OK);
    ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    ASSERT_GE(fence->GetCompletedValue(), fenceValue);
}

void GpuTest::ExecuteAndWait()
{
    ASSERT_EQ(list->Close(), S_OK);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    WaitForQueue(queue.Get());
    // An allocator may be reset only once the GPU has finished the commands recorded from it, so
    // this has to follow the wait. The list then reopens with no pipeline state, and a test must
    // set its pipeline and bindings again before drawing or dispatching.
    ASSERT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
}

ComPtr<ID3D12Resource> GpuTest::MakeBuffer(D3D12_HEAP_TYPE heap, UINT64 size, D3D12_RESOURCE_STATES state,
                                           D3D12_RESOURCE_FLAGS flags)
{
    const CD3DX12_HEAP_PROPERTIES properties(heap);
    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(size, flags);
    ComPtr<ID3D12Resource> buffer;
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. On failure the test is marked failed and the caller receives a null
    // pointer.
    EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                              IID_PPV_ARGS(&buffer)),
              S_OK);
    return buffer;
}

ComPtr<ID3D12Resource> GpuTest::MakeTexture(DXGI_FORMAT format, UINT width, UINT height, UINT16 mips,
                                            D3D12_RESOURCE_FLAGS flags, D3D12_RESOURCE_STATES state)
{
    const CD3DX12_HEAP_PROPERTIES properties(D3D12_HEAP_TYPE_DEFAULT);
    // One array slice and one sample; mips may be 0 for a full chain.
    const CD3DX12_RESOURCE_DESC desc =
        CD3DX12_RESOURCE_DESC::Tex2D(format, width, height, 1, mips, 1, 0, flags);
    ComPtr<ID3D12Resource> texture;
    EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                              IID_PPV_ARGS(&texture)),
              S_OK);
    return texture;
}

ComPtr<ID3D12Resource> GpuTest::MakeUpload(const void* data, UINT64 size)
{
    // Direct3D 12 requires upload heap buffers to be created in the GENERIC_READ state.
    ComPtr<ID3D12Resource> upload =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, size, D3D12_RESOURCE_STATE_GENERIC_READ);
    void* mapped = nullptr;
    EXPECT_EQ(upload->Map(0, nullptr, &mapped), S_OK);
    // Reads size bytes from data right away, so the caller may free its copy once this returns.
    std::memcpy(mapped, data, size);
    upload->Unmap(0, nullptr);
    return upload;
}

std::vector<std::uint8_t> GpuTest::ReadSubresource(ID3D12Resource* texture, UINT subresource)
{
    const D3D12_RESOURCE_DESC desc = texture->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT rows = 0;
    UINT64 rowSize = 0;
    UINT64 total = 0;
    // Base offset 0 puts the subresource at the start of the readback buffer, and total is exactly
    // the buffer size the copy needs.
    device->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &rows, &rowSize, &total);
    ComPtr<ID3D12Resource> readback =
        MakeBuffer(D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
    const CD3DX12_TEXTURE_COPY_LOCATION dst(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION src(texture, subresource);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    // The bytes are in the readback buffer only after this returns, so mapping must come later.
    // Anything recorded before the copy runs in the same submission.
    ExecuteAndWait();
    std::vector<std::uint8_t> texels(rows * rowSize);
    void* mapped = nullptr;
    EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
    // Drops the padding between rows. For RGBA8 at 5x3 a row holds 20 bytes at a pitch of 256, so
    // row 2 moves from offset 512 to 40 and the result is 60 bytes.
    for (UINT row = 0; row < rows; ++row)
    {
        std::memcpy(texels.data() + row * rowSize,
                    static_cast<const std::uint8_t*>(mapped) + row * footprint.Footprint.RowPitch, rowSize);
    }
    readback->Unmap(0, nullptr);
    return texels;
}

std::vector<std::uint8_t> GpuTest::ReadBuffer(ID3D12Resource* buffer)
{
    // For a buffer Width is its size in bytes. CopyResource needs both sides to be equally large,
    // so the readback buffer takes the same size.
    const UINT64 size = buffer->GetDesc().Width;
    ComPtr<ID3D12Resource> readback =
        MakeBuffer(D3D12_HEAP_TYPE_READBACK, size, D3D12_RESOURCE_STATE_COPY_DEST);
    list->CopyResource(readback.Get(), buffer);
    ExecuteAndWait();
    std::vector<std::uint8_t> bytes(size);
    void* mapped = nullptr;
    EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
    std::memcpy(bytes.data(), mapped, size);
    readback->Unmap(0, nullptr);
    return bytes;
}

std::vector<std::uint8_t> GpuTest::LoadShader(const std::string& name)
{
    std::ifstream file(std::string(SKYVALE_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    // A missing file fails the test but does not stop it; the caller then gets an empty vector.
    EXPECT_TRUE(file.good()) << name;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}
