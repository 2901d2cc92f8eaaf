#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>

namespace d3d12vk
{

class Resource;

// The layer-wide GPU virtual address space: every buffer gets a range of its own, never reused,
// so a root descriptor or view address resolves back to (buffer, offset).
class GpuAddressMap
{
public:
    std::uint64_t Reserve(std::uint64_t size, Resource* owner);
    void Release(std::uint64_t address);
    // The buffer holding `address` and the offset inside it, or null for an unknown address.
    Resource* Resolve(std::uint64_t address, std::uint64_t& offset) const;

private:
    struct Range
    {
        std::uint64_t size;
        Resource* owner;
    };
    mutable std::shared_mutex mutex;
    std::map<std::uint64_t, Range> ranges;
    // Starts away from zero so that a null address never resolves.
    std::uint64_t next = std::uint64_t{1} << 32;
};

} // namespace d3d12vk
