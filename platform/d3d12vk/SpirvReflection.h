#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace d3d12vk
{

// A SPIR-V module read once: its words, its first entry point, and the declarations before the
// first function, by result id. Reflection reads these tables; a pass that rewrites the module
// can use the same ones instead of parsing again.
struct SpirvModule
{
    struct Type
    {
        std::uint32_t op = 0;
        std::vector<std::uint32_t> operands; // the words after the result id
        std::size_t at = 0;                  // where the instruction starts in `words`
    };
    struct Decorations
    {
        bool block = false, bufferBlock = false, builtIn = false;
        bool hasSet = false, hasBinding = false, hasLocation = false;
        std::uint32_t set = 0, binding = 0, location = 0, builtInKind = 0;
        // Where the set and binding literals are in `words`, for a pass that renumbers them.
        std::size_t setWord = 0, bindingWord = 0;
        std::string semantic;
    };
    struct Variable
    {
        std::uint32_t id = 0;
        std::uint32_t pointerType = 0;
        std::uint32_t storageClass = 0;
        std::size_t at = 0; // where the OpVariable starts in `words`
    };
    // How a sampler is read: by ordinary sampling instructions, by depth-comparison ones, or both.
    static constexpr std::uint32_t kPlainSampling = 1;
    static constexpr std::uint32_t kComparisonSampling = 2;

    std::vector<std::uint32_t> words;
    std::uint32_t executionModel = 0;
    std::string entryPoint;
    std::map<std::uint32_t, Type> types; // images, samplers, arrays, structs and pointers only
    std::map<std::uint32_t, std::uint32_t> constants;
    std::map<std::uint32_t, Decorations> decorations;
    std::vector<Variable> variables;
    // Ids the entry point's interface or any function mentions: a resource outside this set is
    // declared but never used.
    std::set<std::uint32_t> usedIds;

    // What the code does with its resources, found by following loads, access chains and
    // OpSampledImage from each instruction back to the variable it reads.
    std::map<std::uint32_t, std::uint32_t> origins;          // value or pointer id -> resource variable
    std::map<std::uint32_t, std::uint32_t> sampledImageUses; // OpSampledImage result -> k...Sampling bits
    std::map<std::uint32_t, std::uint32_t> samplerUses;      // sampler variable -> k...Sampling bits
    std::set<std::uint32_t> imageReads, imageWrites, imageAtomics; // storage image variables

    // The decorations of `id`, empty ones when it has none.
    const Decorations& DecorationsOf(std::uint32_t id) const;
    // The image, sampler or block type behind a resource variable, looking through one array
    // level (whose length is `count`); 0 when the variable's type is not one the module declares.
    std::uint32_t ResourceTypeOf(const Variable& variable, std::uint32_t* count = nullptr) const;
    const Variable* FindVariable(std::uint32_t id) const;
};

// False with a reason, and `module` left empty, when `code` is not a well-formed SPIR-V module with
// an entry point.
bool ParseSpirv(const void* code, std::size_t size, SpirvModule& module, std::string& error);

// What the layer needs to know of a shader: its stage, its resources (set, binding, descriptor
// type, array size, image dimension) and, for vertex shaders, its inputs by HLSL semantic.
struct SpirvBinding
{
    std::uint32_t variable = 0;   // the SPIR-V variable's id
    std::uint32_t samplerUse = 0; // for samplers: SpirvModule::k...Sampling bits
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

// False with a reason, and `reflection` left empty, when `code` is not a SPIR-V module the layer
// understands.
bool ReflectSpirv(const void* code, std::size_t size, SpirvReflection& reflection, std::string& error);
bool ReflectSpirv(const SpirvModule& module, SpirvReflection& reflection, std::string& error);

// The module without the HLSL semantic decorations (and their extension) that the shader build
// keeps for reflection: Vulkan accepts them only with VK_GOOGLE_hlsl_functionality1. The code
// must have passed ReflectSpirv.
std::vector<std::uint32_t> StripHlslDecorations(const void* code, std::size_t size);

// "TEXCOORD1" -> ("TEXCOORD", 1); names are compared upper case.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index);

} // namespace d3d12vk
