#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The benchmark's frame recorded in plain Vulkan: the same shaders and resources, each draw
// pushing its descriptors (VK_KHR_push_descriptor) with a new uniform-buffer offset, fresh
// root constants in host memory and one of several texture pairs.
class VulkanBaseline
{
public:
    // Null (with `error` set) when the driver lacks what the baseline needs.
    static std::unique_ptr<VulkanBaseline> Make(const std::string& shaderDir, std::uint32_t drawsPerFrame,
                                                std::string& error);
    ~VulkanBaseline();

    // Records and submits one frame (timed part), then waits for it (untimed, see Wait).
    void RecordAndSubmit();
    void Wait();

private:
    VulkanBaseline() = default;
    struct State;
    std::unique_ptr<State> state;
};
