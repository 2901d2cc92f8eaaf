#pragma once

#include <cstdint>

// The texture slots of a material. Each filled slot sets its bit in MaterialProperties::TextureFlags so the
// shaders know which textures to sample.
enum class TextureType : uint32_t
{
    Ambient = 0,
    Emissive = 1,
    Diffuse = 2,
    Specular = 3,
    SpecularPower = 4,
    Normal = 5,
    Bump = 6,
    Opacity = 7,
    Displacement = 8,
    Metalness = 9,
    Shadow = 10,
};

// Not a slot: tells the shader to flip the normal texture's green channel. It sits between Metalness and
// Shadow, which is why Shadow's bit is 0x800.
inline constexpr uint32_t kInvertNormalY = 0x400;

// The slot's bit in TextureFlags; 0 for a value outside the slots.
constexpr uint32_t TextureFlagBit(TextureType type)
{
    const uint32_t value = static_cast<uint32_t>(type);
    if (value > static_cast<uint32_t>(TextureType::Shadow))
    {
        return 0;
    }
    return type == TextureType::Shadow ? 0x800u : 1u << value;
}
