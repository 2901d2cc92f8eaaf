#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// One shader register a root parameter covers. Kinds are bits so that a set of kinds fits a byte.
struct RootBinding
{
    static constexpr uint8_t kShaderResource = 1;  // 't' registers
    static constexpr uint8_t kConstantBuffer = 2;  // 'b' registers, root constants included
    static constexpr uint8_t kUnorderedAccess = 4; // 'u' registers
    static constexpr uint8_t kSampler = 8;         // 's' registers

    uint16_t shaderRegister = 0;
    uint16_t registerSpace = 0;
    uint8_t kind = 0;

    bool operator==(const RootBinding&) const = default;
};

template <> struct std::hash<RootBinding>
{
    size_t operator()(const RootBinding& binding) const noexcept
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(binding.shaderRegister) << 24 |
                                     static_cast<uint64_t>(binding.registerSpace) << 8 | binding.kind);
    }
};
