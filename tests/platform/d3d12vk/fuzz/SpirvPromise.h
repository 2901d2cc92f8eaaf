#pragma once

// What the SPIR-V reading of a .cso file promises on any input, on the path pipeline creation takes
// (parse, reflect, rewrite to the layout's places), checked after each fuzzed read and on each kept input
// the unit tests replay.

#include "platform/d3d12vk/SpirvReflection.h"
#include "platform/d3d12vk/SpirvRewrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Places for every resource the reflection found, as a pipeline layout hands them out: one set per
// descriptor type, bindings counted in order. Samplers read both ways get a plain copy beside them.
inline d3d12vk::SpirvRewrite PlacesFor(const d3d12vk::SpirvReflection& reflection, bool readWithoutFormat)
{
    d3d12vk::SpirvRewrite rewrite;
    rewrite.readWithoutFormat = readWithoutFormat;
    std::uint32_t next = 0;
    for (const d3d12vk::SpirvBinding& binding : reflection.bindings)
    {
        const std::uint32_t set = binding.type == VK_DESCRIPTOR_TYPE_SAMPLER ? 1 : 0;
        rewrite.resources[binding.variable] = {set, next++};
        if (binding.samplerUse ==
            (d3d12vk::SpirvModule::kPlainSampling | d3d12vk::SpirvModule::kComparisonSampling))
        {
            rewrite.plainSamplers[binding.variable] = {set, next++};
        }
    }
    return rewrite;
}

// The promise a read broke, in words, or nullptr when it kept it: every refusal names its reason and
// leaves nothing half-read behind; an accepted module's bindings name variables it declares; a rewritten
// module is again one the layer reads.
inline const char* BrokenSpirvPromise(const uint8_t* data, std::size_t size)
{
    d3d12vk::SpirvModule module;
    std::string error;
    if (!d3d12vk::ParseSpirv(data, size, module, error))
    {
        if (error.empty())
        {
            return "a refused module gave no reason";
        }
        if (!module.words.empty() || !module.entryPoint.empty() || !module.types.empty() ||
            !module.decorations.empty() || !module.variables.empty() || !module.usedIds.empty())
        {
            return "a refused module left a half-read module behind";
        }
        return nullptr;
    }
    d3d12vk::SpirvReflection reflection;
    if (!d3d12vk::ReflectSpirv(module, reflection, error))
    {
        if (error.empty())
        {
            return "a module the reflection refused gave no reason";
        }
        if (!reflection.entryPoint.empty() || !reflection.bindings.empty() || !reflection.inputs.empty())
        {
            return "a refused reflection left half its findings behind";
        }
        return nullptr;
    }
    for (const d3d12vk::SpirvBinding& binding : reflection.bindings)
    {
        if (module.FindVariable(binding.variable) == nullptr)
        {
            return "a binding names a variable the module does not declare";
        }
        if (binding.count == 0)
        {
            return "a binding of no descriptors";
        }
    }
    const std::vector<std::uint32_t> stripped = d3d12vk::StripHlslDecorations(data, size);
    if (stripped.size() > size / 4)
    {
        return "stripping the semantics made the module longer";
    }
    for (const bool readWithoutFormat : {true, false})
    {
        d3d12vk::RewrittenSpirv rewritten;
        error.clear();
        if (!d3d12vk::RewriteSpirv(module, PlacesFor(reflection, readWithoutFormat), rewritten, error))
        {
            if (error.empty())
            {
                return "a refused rewrite gave no reason";
            }
            if (!rewritten.words.empty())
            {
                return "a refused rewrite left half a module behind";
            }
            continue;
        }
        d3d12vk::SpirvModule again;
        if (!d3d12vk::ParseSpirv(rewritten.words.data(), rewritten.words.size() * 4, again, error))
        {
            return "the rewritten module does not read back";
        }
    }
    return nullptr;
}

// For the fuzzer: stops at the first broken promise, saying which.
inline void AbortOnBrokenSpirvPromise(const uint8_t* data, std::size_t size)
{
    if (const char* broken = BrokenSpirvPromise(data, size))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}
