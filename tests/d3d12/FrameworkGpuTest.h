#pragma once

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A framework device on the platform's default adapter, checked on teardown: the validation
// layer reported nothing and no platform object is left alive once the device is gone.
class FrameworkGpuTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CommandQueue& DirectQueue() { return device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT); }

    std::shared_ptr<Texture> MakeTexture(DXGI_FORMAT format, uint32_t width, uint32_t height,
                                         uint16_t mips = 1,
                                         D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);
    // One subresource of a texture as tightly packed rows, through a read-back buffer.
    std::vector<uint8_t> ReadSubresource(const Texture& texture, uint32_t subresource);
    std::vector<uint8_t> ReadBuffer(const Resource& buffer);

    std::shared_ptr<Device> device;
    uint64_t validationErrorsBefore = 0;
};
