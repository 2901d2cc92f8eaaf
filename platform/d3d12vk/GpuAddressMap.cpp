/*
 * Hands out 64 KiB-aligned ranges from a counter that just grows, and resolves addresses through
 * an ordered map under a reader-writer lock.
 */
#include "platform/d3d12vk/GpuAddressMap.h"

#include <mutex>

namespace d3d12vk
{

std::uint64_t GpuAddressMap::Reserve(std::uint64_t size, Resource* owner)
{
    constexpr std::uint64_t alignment = 64 * 1024;
    const std::unique_lock lock(mutex);
    const std::uint64_t address = next;
    // The extra 64 KiB leaves a gap after each range: a size of 100000 rounds to 131072 and moves
    // `next` by 196608.
    next += (size + alignment - 1) / alignment * alignment + alignment;
    ranges.emplace(address, Range{size, owner});
    return address;
}

void GpuAddressMap::Release(std::uint64_t address)
{
    const std::unique_lock lock(mutex);
    ranges.erase(address);
}

Resource* GpuAddressMap::Resolve(std::uint64_t address, std::uint64_t& offset) const
{
    const std::shared_lock lock(mutex);
    // This finds the first range that starts beyond the address, so the one before it is the sole
    // candidate.
    auto it = ranges.upper_bound(address);
    if (it == ranges.begin())
    {
        return nullptr;
    }
    --it;
    // The end is exclusive and uses the unrounded size, so padding does not resolve.
    if (address - it->first >= it->second.size)
    {
        return nullptr;
    }
    offset = address - it->first;
    return it->second.owner;
}

} // namespace d3d12vk
