#pragma once

#include "platform/d3d12vk/SpirvReflection.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace d3d12vk
{

// Where a stage's resources go in the pipeline layout the layer built for it: the layer numbers
// bindings per root argument, so the registers in the shader are not the bindings Vulkan sees.
struct SpirvRewrite
{
    struct Place
    {
        std::uint32_t set = 0;
        std::uint32_t binding = 0;
    };
    std::map<std::uint32_t, Place> resources; // resource variable -> its binding
    // A sampler read by both ordinary and depth-comparison sampling keeps its binding (the
    // comparison sampler) for the comparisons; its ordinary sampling reads a copy bound here.
    std::map<std::uint32_t, Place> plainSamplers;
    // Without the device's shaderStorageImageReadWithoutFormat, storage images the shader reads keep
    // the format the compiler declared; only write-only ones lose it.
    bool readWithoutFormat = true;
};

// The module Vulkan gets, and the device features it needs.
struct RewrittenSpirv
{
    std::vector<std::uint32_t> words;
    bool drawParameters = false; // reads BaseInstance
    bool storageWriteWithoutFormat = false;
    bool storageReadWithoutFormat = false;
};

// Rewrites what Direct3D 12 and Vulkan see differently:
// - resource set/binding decorations to `rewrite`'s places, and plain copies of samplers read
//   both ways;
// - SV_InstanceID (InstanceIndex, which counts from the draw's first instance) to
//   InstanceIndex - BaseInstance, which counts from 0 as Direct3D's does;
// - storage image formats to Unknown, so that the view's format is the one written (the shader
//   build declares every RWTexture2D<float4> Rgba32f); images used by atomics keep theirs, which
//   Vulkan requires;
// - the HLSL semantic decorations removed.
// False with a reason, and `out` left empty, when the module uses a resource in a way this cannot follow.
bool RewriteSpirv(const SpirvModule& module, const SpirvRewrite& rewrite, RewrittenSpirv& out,
                  std::string& error);

// Sees every module the layer hands to Vulkan (the tests run the SPIR-V validator on them);
// null for none.
using SpirvObserver = void (*)(const std::vector<std::uint32_t>& words);
void SetSpirvObserver(SpirvObserver observer);
void NotifySpirvObserver(const std::vector<std::uint32_t>& words);

} // namespace d3d12vk
