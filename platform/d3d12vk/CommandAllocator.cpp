#include "platform/d3d12vk/CommandAllocator.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"

#include <algorithm>

namespace d3d12vk
{
namespace
{

constexpr VkDeviceSize chunkSize = 1 << 20;

} // namespace

HRESULT CommandAllocator::Make(Device& device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator** out)
{
    if (type != D3D12_COMMAND_LIST_TYPE_DIRECT && type != D3D12_COMMAND_LIST_TYPE_COMPUTE &&
        type != D3D12_COMMAND_LIST_TYPE_COPY)
    {
        return Fail(E_INVALIDARG, "CreateCommandAllocator: list type %d is not supported", type);
    }
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.queueFamilyIndex = device.Vulkan().QueueFamily();
    VkCommandPool pool = VK_NULL_HANDLE;
    const VkResult result = vkCreateCommandPool(device.Vulkan().Handle(), &info, nullptr, &pool);
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "vkCreateCommandPool failed (%d)", result);
    }
    *out = new CommandAllocator(device, type, pool);
    return S_OK;
}

CommandAllocator::CommandAllocator(Device& device, D3D12_COMMAND_LIST_TYPE type, VkCommandPool pool)
    : DeviceChild("ID3D12CommandAllocator", &device), type(type), pool(pool)
{
}

CommandAllocator::~CommandAllocator()
{
    VulkanDevice& vulkan = Owner().Vulkan();
    for (UploadChunk& upload : chunks)
    {
        vkDestroyBuffer(vulkan.Handle(), upload.buffer, nullptr);
        Free(vulkan, upload.memory);
    }
    for (VkDescriptorPool descriptors : descriptorPools)
    {
        vkDestroyDescriptorPool(vulkan.Handle(), descriptors, nullptr);
    }
    vkDestroyCommandPool(vulkan.Handle(), pool, nullptr);
}

HRESULT CommandAllocator::Reset()
{
    if (openLists > 0)
    {
        return Fail(E_FAIL, "ID3D12CommandAllocator::Reset: a command list recording on it is still open");
    }
    const VkDevice vk = Owner().Vulkan().Handle();
    vkResetCommandPool(vk, pool, 0);
    buffersUsed = 0;
    for (VkDescriptorPool descriptors : descriptorPools)
    {
        vkResetDescriptorPool(vk, descriptors, 0);
    }
    descriptorPool = 0;
    chunk = 0;
    chunkOffset = 0;
    return S_OK;
}

VkCommandBuffer CommandAllocator::Acquire()
{
    if (buffersUsed == buffers.size())
    {
        VkCommandBufferAllocateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        info.commandPool = pool;
        info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        VkCommandBuffer buffer = VK_NULL_HANDLE;
        if (vkAllocateCommandBuffers(Owner().Vulkan().Handle(), &info, &buffer) != VK_SUCCESS)
        {
            return VK_NULL_HANDLE;
        }
        buffers.push_back(buffer);
    }
    return buffers[buffersUsed++];
}

HRESULT CommandAllocator::AllocateUpload(VkDeviceSize size, VkDeviceSize alignment, UploadSlice& slice)
{
    for (;;)
    {
        if (chunk < chunks.size())
        {
            const VkDeviceSize offset = (chunkOffset + alignment - 1) / alignment * alignment;
            if (offset + size <= chunks[chunk].size)
            {
                slice = {chunks[chunk].buffer, offset,
                         static_cast<std::uint8_t*>(chunks[chunk].memory.mapped) + offset};
                chunkOffset = offset + size;
                return S_OK;
            }
            ++chunk;
            chunkOffset = 0;
            continue;
        }
        VulkanDevice& vulkan = Owner().Vulkan();
        UploadChunk upload;
        upload.size = std::max(chunkSize, size);
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = upload.size;
        info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                     VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        const VkResult created = vkCreateBuffer(vulkan.Handle(), &info, nullptr, &upload.buffer);
        if (created != VK_SUCCESS)
        {
            return Fail(ToHresult(created), "creating command list upload memory failed (%d)", created);
        }
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(vulkan.Handle(), upload.buffer, &requirements);
        const VkMemoryPropertyFlags flags =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        const HRESULT allocated =
            Allocate(vulkan, requirements.size, requirements.memoryTypeBits, {flags, flags}, upload.memory);
        if (FAILED(allocated))
        {
            vkDestroyBuffer(vulkan.Handle(), upload.buffer, nullptr);
            return allocated;
        }
        vkBindBufferMemory(vulkan.Handle(), upload.buffer, upload.memory.memory, 0);
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(chunk), upload);
        chunkOffset = 0;
    }
}

VkDescriptorSet CommandAllocator::AllocateSet(VkDescriptorSetLayout layout)
{
    const VkDevice vk = Owner().Vulkan().Handle();
    for (;;)
    {
        if (descriptorPool < descriptorPools.size())
        {
            VkDescriptorSetAllocateInfo info{};
            info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
            info.descriptorPool = descriptorPools[descriptorPool];
            info.descriptorSetCount = 1;
            info.pSetLayouts = &layout;
            VkDescriptorSet set = VK_NULL_HANDLE;
            const VkResult result = vkAllocateDescriptorSets(vk, &info, &set);
            if (result == VK_SUCCESS)
            {
                return set;
            }
            if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
            {
                Report("vkAllocateDescriptorSets failed (%d)", result);
                return VK_NULL_HANDLE;
            }
            ++descriptorPool;
            continue;
        }
        const VkDescriptorPoolSize sizes[] = {
            {VK_DESCRIPTOR_TYPE_SAMPLER, 1024},
            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 4096},
            {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1024},
            {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 512},
            {VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER, 512},
            {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 4096},
            {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2048},
            {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 2048},
            {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, 1024},
        };
        VkDescriptorPoolCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        info.maxSets = 1024;
        info.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
        info.pPoolSizes = sizes;
        VkDescriptorPool created = VK_NULL_HANDLE;
        if (vkCreateDescriptorPool(vk, &info, nullptr, &created) != VK_SUCCESS)
        {
            Report("vkCreateDescriptorPool failed");
            return VK_NULL_HANDLE;
        }
        descriptorPools.insert(descriptorPools.begin() + static_cast<std::ptrdiff_t>(descriptorPool),
                               created);
    }
}

} // namespace d3d12vk
