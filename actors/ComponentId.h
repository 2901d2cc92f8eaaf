#pragma once

#include "events/Types.h"

#include <cstdint>
#include <string_view>

// A component class is known by the FNV-1a hash of its name text. The factory runs the hash loop in 32-bit
// arithmetic; a component reports the full 64-bit hash and the actor keeps its low 32 bits. Both give the
// same value because the low 32 bits of a product depend only on the low 32 bits of its factors.

constexpr uint64_t kComponentHashOffset64 = 0xCBF29CE484222325ull;
constexpr uint64_t kComponentHashPrime64 = 0x100000001B3ull;
constexpr uint32_t kComponentHashOffset32 = 0x84222325u;
constexpr uint32_t kComponentHashPrime32 = 0x1B3u;

constexpr ComponentId ComponentIdFromName(std::string_view name)
{
    uint32_t hash = kComponentHashOffset32;
    for (const char c : name)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= kComponentHashPrime32;
    }
    return hash;
}

constexpr uint64_t ComponentHashFromName(std::string_view name)
{
    uint64_t hash = kComponentHashOffset64;
    for (const char c : name)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= kComponentHashPrime64;
    }
    return hash;
}
