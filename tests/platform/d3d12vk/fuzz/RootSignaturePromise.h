#pragma once

// What the root-signature blob reader promises on any input, checked after each fuzzed read and on each
// kept input the unit tests replay.

#include "platform/d3d12vk/RootSignatureFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The promise a read broke, in words, or nullptr when it kept it: a refused blob gets a reason and leaves
// no half-read description behind; an accepted one is exactly the blob its description serializes to,
// so nothing in it was skipped or read twice.
inline const char* BrokenRootSignaturePromise(const uint8_t* data, std::size_t size)
{
    d3d12vk::RootSignatureLayout layout;
    layout.parameters.resize(1);
    std::string error = "stale";
    if (!d3d12vk::DeserializeRootSignature(data, size, layout, error))
    {
        if (error.empty() || error == "stale")
        {
            return "a refused blob gave no reason";
        }
        if (!layout.parameters.empty() || !layout.staticSamplers.empty() ||
            layout.flags != D3D12_ROOT_SIGNATURE_FLAG_NONE)
        {
            return "a refused blob left a half-read description behind";
        }
        return nullptr;
    }
    if (d3d12vk::SerializeRootSignature(layout) != std::vector<uint8_t>(data, data + size))
    {
        return "an accepted blob is not the one its description serializes to";
    }
    return nullptr;
}

// For the fuzzer: stops at the first broken promise, saying which.
inline void AbortOnBrokenRootSignaturePromise(const uint8_t* data, std::size_t size)
{
    if (const char* broken = BrokenRootSignaturePromise(data, size))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}
