#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d12vk
{

// What the layer needs to know of a shader: its stage, its resources (set, binding, descriptor
// type, array size, image dimension) and, for vertex shaders, its inputs by HLSL semantic.
struct SpirvBinding
{
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    std::uint32_t count = 1;
    VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D;
};

struct SpirvInput
{
    std::uint32_t location = 0;
    std::string semanticName; // upper case, without the index
    std::uint32_t semanticIndex = 0;
};

struct SpirvReflection
{
    VkShaderStageFlagBits stage = VK_SHADER_STAGE_VERTEX_BIT;
    std::string entryPoint;
    std::vector<SpirvBinding> bindings; // only the resources the code uses
    std::vector<SpirvInput> inputs;
};

// False with a reason when `code` is not a SPIR-V module the layer understands.
bool ReflectSpirv(const void* code, std::size_t size, SpirvReflection& reflection, std::string& error);

// The module without the HLSL semantic decorations (and their extension) that the shader build
// keeps for reflection: Vulkan accepts them only with VK_GOOGLE_hlsl_functionality1. The code
// must have passed ReflectSpirv.
std::vector<std::uint32_t> StripHlslDecorations(const void* code, std::size_t size);

// "TEXCOORD1" -> ("TEXCOORD", 1); names are compared upper case.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index);

} // namespace d3d12vk
