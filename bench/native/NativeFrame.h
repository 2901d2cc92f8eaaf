#pragma once

#include "FrameDescription.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// The demo frame drawn with Vulkan alone: the description's meshes, textures and records, the run folder's
// SPIR-V shaders, the shadow pass into a depth map and the lit pass into an 800x600-style colour target,
// headless. Everything that does not change is made at construction: pipelines, buffers, images, one
// descriptor set pair per draw written once. Each frame writes its records into one persistently mapped ring
// and submits one command buffer.
class NativeFrame
{
public:
    struct Settings
    {
        // Where the .cso files are.
        std::filesystem::path shaderFolder;
        // With the Khronos validation layer; its warnings and errors are counted.
        bool validation = false;
        uint32_t framesInFlight = 2;
    };

    // Throws std::runtime_error when Vulkan, a shader, a model or a texture lets it down.
    NativeFrame(const FrameDescription& frame, const Settings& settings);
    ~NativeFrame();
    NativeFrame(const NativeFrame&) = delete;
    NativeFrame& operator=(const NativeFrame&) = delete;

    // Writes the frame's records, records and submits its command buffer; waits only for the frame that used
    // the same ring slice before.
    void Draw();
    // Waits for every frame submitted.
    void Finish();
    // The colour target after the last frame, RGBA8 rows of width pixels.
    std::vector<uint8_t> ReadBack();

    // Validation messages of warning or error severity since construction.
    uint64_t GetValidationMessages() const;
    const std::string& GetDeviceName() const;

private:
    struct State;
    std::unique_ptr<State> state;
};
