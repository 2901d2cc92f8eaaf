#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/win32/Synch.h"

#include <d3d12.h>
#include <d3dx12.h>
#include <dxguids/dxguids.h>
#include <wsl/wrladapter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

// A device with a direct queue, one list and a fence, checked on teardown: no Vulkan validation
// error was reported, every SPIR-V module the layer made passes the SPIR-V validator, and no
// object of the layer is left alive.
class GpuTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Closes the list, runs it on the direct queue, waits for it and reopens it.
    void ExecuteAndWait();
    void WaitForQueue(ID3D12CommandQueue* queue);

    ComPtr<ID3D12Resource> MakeBuffer(D3D12_HEAP_TYPE heap, UINT64 size, D3D12_RESOURCE_STATES state,
                                      D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);
    ComPtr<ID3D12Resource> MakeTexture(DXGI_FORMAT format, UINT width, UINT height, UINT16 mips,
                                       D3D12_RESOURCE_FLAGS flags, D3D12_RESOURCE_STATES state);
    ComPtr<ID3D12Resource> MakeUpload(const void* data, UINT64 size);
    // Copies one subresource of a texture (in COPY_SOURCE state) to tightly packed rows.
    std::vector<std::uint8_t> ReadSubresource(ID3D12Resource* texture, UINT subresource);
    std::vector<std::uint8_t> ReadBuffer(ID3D12Resource* buffer);
    std::vector<std::uint8_t> LoadShader(const std::string& name);
    // The modules the layer handed to Vulkan since the test began.
    static std::vector<std::vector<std::uint32_t>> RewrittenModules();

    ComPtr<ID3D12Device5> device;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList2> list;
    ComPtr<ID3D12Fence> fence;
    UINT64 fenceValue = 0;
    HANDLE event = nullptr;
    std::uint64_t validationErrorsBefore = 0;
};
