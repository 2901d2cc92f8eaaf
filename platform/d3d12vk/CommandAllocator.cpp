/*
 * Keeps the command buffers, upload memory and descriptor sets that command lists use while
 * recording, and hands them out by moving forward through growing arrays. Acquire, AllocateUpload
 * and AllocateSet take the next free piece and make more only when the arrays run out; nothing is
 * given back singly. Submitted notes the timeline value that marks the end of GPU use, and Reset
 * checks it before it recycles everything and lets ReleaseIdle free what has stayed unused. The
 * positions are plain members changed without a lock, so calls on one allocator must not overlap.
 */
#include "platform/d3d12vk/CommandAllocator.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"

#include <algorithm>
#include <iterator>

namespace d3d12vk
{
namespace
{

// Upload chunks start at what a light frame writes and double up to a few MiB; one request larger
// than that gets a chunk of its own size.
constexpr VkDeviceSize kFirstChunkSize = 256 << 10;
constexpr VkDeviceSize kMaxChunkSize = 4 << 20;
// Descriptor pools start small and double up to 256 sets. A pool's cost is fixed when it is made:
// on lavapipe (which serves sets beyond a pool's count from it anyway) a list recording 1,000
// draws keeps about 3.3 MB resident with a first pool of 1,024 sets of the mix below and about
// 0.7 MB with one of 32 (bench_d3d12vk, Direct3D12ListMemory).
constexpr std::uint32_t kFirstPoolSets = 32;
constexpr std::uint32_t kMaxPoolSets = 256;
// Descriptors of each type per 1,024 sets.
constexpr VkDescriptorPoolSize kDescriptorsPer1024Sets[] = {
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
// A chunk or pool unused over this many resets in a row is released.
constexpr std::uint32_t kIdleResetsBeforeRelease = 8;

} // namespace

// The list type is checked before any Vulkan object exists, so a refusal leaves nothing to clean
// up. On success the new allocator owns the pool and the caller owns the allocator's first
// reference; on failure out is not written.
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

// Command buffers and descriptor sets are not freed one by one, because destroying the pool they
// came from frees them.
CommandAllocator::~CommandAllocator()
{
    VulkanDevice& vulkan = Owner().Vulkan();
    for (UploadChunk& upload : chunks)
    {
        vkDestroyBuffer(vulkan.Handle(), upload.buffer, nullptr);
        Free(vulkan, upload.memory);
    }
    for (const DescriptorPool& descriptors : descriptorPools)
    {
        vkDestroyDescriptorPool(vulkan.Handle(), descriptors.pool, nullptr);
    }
    vkDestroyCommandPool(vulkan.Handle(), pool, nullptr);
}

// Each call replaces the pair before it, so Reset waits on the latest submission only.
void CommandAllocator::Submitted(VkSemaphore queueProgress, std::uint64_t value)
{
    lastQueue = queueProgress;
    lastValue = value;
}

// Both refusals come before anything is changed, so after a failed Reset the allocator is as it
// was and the call can be repeated later. It does not block: the caller has to wait for the GPU.
HRESULT CommandAllocator::Reset()
{
    if (openLists > 0)
    {
        return Fail(E_FAIL, "ID3D12CommandAllocator::Reset: a command list recording on it is still open");
    }
    const VkDevice vk = Owner().Vulkan().Handle();
    // A null semaphore means no list was ever submitted, so there is no GPU work to check.
    if (lastQueue != VK_NULL_HANDLE)
    {
        std::uint64_t reached = 0;
        vkGetSemaphoreCounterValue(vk, lastQueue, &reached);
        if (reached < lastValue)
        {
            return Fail(E_FAIL,
                        "ID3D12CommandAllocator::Reset: a list recorded on it still executes (queue at %llu, "
                        "the list signals %llu); wait for its fence first",
                        static_cast<unsigned long long>(reached), static_cast<unsigned long long>(lastValue));
        }
    }
    // Resetting the pool puts its command buffers back to their initial state but keeps their
    // handles valid, so setting buffersUsed to 0 lets Acquire hand out the same ones again.
    vkResetCommandPool(vk, pool, 0);
    buffersUsed = 0;
    for (DescriptorPool& descriptors : descriptorPools)
    {
        vkResetDescriptorPool(vk, descriptors.pool, 0);
        // The pool reset has returned its sets, so the count must go back to 0 with it; otherwise
        // AllocateSet would pass over an empty pool as full.
        descriptors.allocated = 0;
    }
    // This may erase entries and shift the others, so the positions are set to 0 only afterwards.
    // It destroys buffers and pools, which is allowed only once the timeline check above has
    // passed.
    ReleaseIdle();
    descriptorPool = 0;
    chunk = 0;
    chunkOffset = 0;
    return S_OK;
}

void CommandAllocator::ReleaseIdle()
{
    VulkanDevice& vulkan = Owner().Vulkan();
    for (UploadChunk& upload : chunks)
    {
        // One use since the last reset clears the count. A chunk left alone counts 1, 2, 3 and so
        // on, and is destroyed at the reset that brings it to 8.
        upload.idleResets = upload.used ? 0 : upload.idleResets + 1;
        upload.used = false;
        if (upload.idleResets >= kIdleResetsBeforeRelease)
        {
            vkDestroyBuffer(vulkan.Handle(), upload.buffer, nullptr);
            Free(vulkan, upload.memory);
        }
    }
    // The loop has already destroyed the Vulkan objects of these entries. Using the same test here
    // keeps destroyed handles from staying in the array.
    std::erase_if(chunks,
                  [](const UploadChunk& upload) { return upload.idleResets >= kIdleResetsBeforeRelease; });
    for (DescriptorPool& descriptors : descriptorPools)
    {
        descriptors.idleResets = descriptors.used ? 0 : descriptors.idleResets + 1;
        descriptors.used = false;
        if (descriptors.idleResets >= kIdleResetsBeforeRelease)
        {
            vkDestroyDescriptorPool(vulkan.Handle(), descriptors.pool, nullptr);
        }
    }
    std::erase_if(descriptorPools, [](const DescriptorPool& descriptors)
                  { return descriptors.idleResets >= kIdleResetsBeforeRelease; });
}

// Returns a null handle when Vulkan cannot allocate; buffersUsed is then unchanged. The buffer
// belongs to the pool, so callers must not free it.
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

// The alignment must not be 0, as it is a divisor, but it need not be a power of two. The slice is
// written only on success.
HRESULT CommandAllocator::AllocateUpload(VkDeviceSize size, VkDeviceSize alignment, UploadSlice& slice)
{
    for (;;)
    {
        if (chunk < chunks.size())
        {
            // Rounds up to the next multiple: with chunkOffset 100 and alignment 256, (100 + 255)
            // / 256 * 256 gives 256, while an offset of 256 stays 256.
            const VkDeviceSize offset = (chunkOffset + alignment - 1) / alignment * alignment;
            if (offset + size <= chunks[chunk].size)
            {
                chunks[chunk].used = true;
                slice = {chunks[chunk].buffer, offset,
                         static_cast<std::uint8_t*>(chunks[chunk].memory.mapped) + offset};
                chunkOffset = offset + size;
                return S_OK;
            }
            // The rest of this chunk is skipped until the next Reset, even if a later, smaller
            // request would fit. A chunk passed over without a slice stays unmarked and counts as
            // idle.
            ++chunk;
            chunkOffset = 0;
            continue;
        }
        VkDeviceSize largest = 0;
        for (const UploadChunk& upload : chunks)
        {
            largest = std::max(largest, upload.size);
        }
        // Successive chunks are 256 KiB, 512 KiB, 1 MiB, 2 MiB and then 4 MiB each. After an
        // oversized chunk of 10 MiB the next is again 4 MiB, unless the request itself is larger.
        const VkDeviceSize grown = chunks.empty() ? kFirstChunkSize : std::min(kMaxChunkSize, largest * 2);
        // The new chunk lands at index chunk, which equals the old array size, with chunkOffset 0.
        // It holds at least size bytes, so the next pass of the loop succeeds.
        const HRESULT made = MakeChunk(std::max(grown, size));
        if (FAILED(made))
        {
            return made;
        }
    }
}

// The chunk joins the array only after its buffer has memory bound, so a failure on the way leaves
// the array unchanged.
HRESULT CommandAllocator::MakeChunk(VkDeviceSize size)
{
    VulkanDevice& vulkan = Owner().Vulkan();
    UploadChunk upload;
    upload.size = size;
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
    // Coherent memory lets the CPU write through the mapped pointer without flushing.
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
    chunks.push_back(upload);
    return S_OK;
}

// Returns a null handle on failure. The set stays valid until its pool is reset or destroyed, so
// callers do not free it.
VkDescriptorSet CommandAllocator::AllocateSet(VkDescriptorSetLayout layout)
{
    const VkDevice vk = Owner().Vulkan().Handle();
    for (;;)
    {
        if (descriptorPool < descriptorPools.size())
        {
            DescriptorPool& descriptors = descriptorPools[descriptorPool];
            // A full pool is passed over rather than asked: a failed allocation can cost more than a
            // successful one, and validation reports it.
            if (descriptors.allocated == descriptors.sets)
            {
                ++descriptorPool;
                continue;
            }
            VkDescriptorSetAllocateInfo info{};
            info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
            info.descriptorPool = descriptors.pool;
            info.descriptorSetCount = 1;
            info.pSetLayouts = &layout;
            VkDescriptorSet set = VK_NULL_HANDLE;
            const VkResult result = vkAllocateDescriptorSets(vk, &info, &set);
            if (result == VK_SUCCESS)
            {
                ++descriptors.allocated;
                descriptors.used = true;
                return set;
            }
            // These two results mean that the pool ran out of some descriptor type before its set
            // count was reached, so another pool may still serve the set. Other errors end the
            // search.
            if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
            {
                Report("vkAllocateDescriptorSets failed (%d)", result);
                return VK_NULL_HANDLE;
            }
            // An untouched pool of the largest size has already failed, and a new one would be no
            // bigger, so going on would make pools without end. An untouched smaller pool is
            // passed over instead, since the next one made may be larger.
            if (!descriptors.used && descriptors.sets == kMaxPoolSets)
            {
                Report("a descriptor set needs more descriptors than a whole pool of %u sets holds",
                       kMaxPoolSets);
                return VK_NULL_HANDLE;
            }
            ++descriptorPool;
            continue;
        }
        if (!MakeDescriptorPool())
        {
            return VK_NULL_HANDLE;
        }
    }
}

// Appends at the index AllocateSet is about to try, so its loop finds the new pool on the next
// pass.
bool CommandAllocator::MakeDescriptorPool()
{
    std::uint32_t largest = 0;
    for (const DescriptorPool& descriptors : descriptorPools)
    {
        largest = std::max(largest, descriptors.sets);
    }
    DescriptorPool made;
    // Gives pools of 32, 64, 128 and then 256 sets each.
    made.sets = largest == 0 ? kFirstPoolSets : std::min(kMaxPoolSets, largest * 2);
    VkDescriptorPoolSize sizes[std::size(kDescriptorsPer1024Sets)];
    for (std::size_t i = 0; i < std::size(sizes); ++i)
    {
        // Scales the table to the pool: for 32 sets, 4096 becomes 4096 * 32 / 1024 = 128 and 512
        // becomes 16. Multiplying before dividing keeps the integer division from giving 0.
        sizes[i] = {kDescriptorsPer1024Sets[i].type,
                    std::max(1u, kDescriptorsPer1024Sets[i].descriptorCount * made.sets / 1024)};
    }
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.maxSets = made.sets;
    info.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
    info.pPoolSizes = sizes;
    if (vkCreateDescriptorPool(Owner().Vulkan().Handle(), &info, nullptr, &made.pool) != VK_SUCCESS)
    {
        Report("vkCreateDescriptorPool failed");
        return false;
    }
    descriptorPools.push_back(made);
    return true;
}

// Counts whole chunks, including the parts not handed out.
VkDeviceSize CommandAllocator::UploadBytes() const
{
    VkDeviceSize bytes = 0;
    for (const UploadChunk& upload : chunks)
    {
        bytes += upload.size;
    }
    return bytes;
}

// Counts the sets the pools were made for, whether taken or free.
std::uint32_t CommandAllocator::DescriptorSetCapacity() const
{
    std::uint32_t sets = 0;
    for (const DescriptorPool& descriptors : descriptorPools)
    {
        sets += descriptors.sets;
    }
    return sets;
}

} // namespace d3d12vk
