#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace d3d12vk
{

// Owns a VkInstance (with the window-system extensions the loader offers, so a swap chain can
// later be made on it) and, when SKYVALE_VK_VALIDATION=1 and the Khronos validation layer is
// installed, the layer with a messenger that writes every message to stderr and counts errors.
class VulkanInstance
{
public:
    static std::unique_ptr<VulkanInstance> Make();
    ~VulkanInstance();
    VulkanInstance(const VulkanInstance&) = delete;
    VulkanInstance& operator=(const VulkanInstance&) = delete;

    VkInstance Handle() const { return instance; }
    bool HasExtension(const char* name) const;
    std::vector<VkPhysicalDevice> PhysicalDevices() const;

    // Names a Vulkan object for validation messages and capture tools (no-op without debug utils).
    void SetObjectName(VkDevice device, VkObjectType type, std::uint64_t handle, const char* name) const;

    // Validation errors reported by any instance of this process so far.
    static std::uint64_t ValidationErrorCount();

private:
    VulkanInstance() = default;

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    PFN_vkSetDebugUtilsObjectNameEXT setObjectName = nullptr;
    std::vector<const char*> extensions;
};

} // namespace d3d12vk
