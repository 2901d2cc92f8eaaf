#pragma once

#include "platform/d3d12vk/VulkanInstance.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace d3d12vk
{

// The Vulkan side of one Direct3D 12 device: its own instance, the logical device on the chosen
// physical device, and the one queue every Direct3D 12 queue submits to (under `queueMutex`).
class VulkanDevice
{
public:
    // Picks the physical device whose UUID matches `deviceUuid`, or the first one when null.
    static std::unique_ptr<VulkanDevice> Make(const std::uint8_t* deviceUuid);
    ~VulkanDevice();
    VulkanDevice(const VulkanDevice&) = delete;
    VulkanDevice& operator=(const VulkanDevice&) = delete;

    VkDevice Handle() const { return device; }
    VkPhysicalDevice Physical() const { return physical; }
    VkInstance Instance() const { return instance->Handle(); }
    VkQueue Queue() const { return queue; }
    std::uint32_t QueueFamily() const { return queueFamily; }
    std::mutex& QueueMutex() { return queueMutex; }
    const VkPhysicalDeviceProperties& Properties() const { return properties; }
    bool HasSwapchain() const { return hasSwapchain; }
    bool HasDepthClamp() const { return hasDepthClamp; }
    // Shader features the layer's SPIR-V rewrites may need (BaseInstance, storage images
    // without a declared format).
    bool HasDrawParameters() const { return hasDrawParameters; }
    bool HasStorageWriteWithoutFormat() const { return hasStorageWriteWithoutFormat; }
    bool HasStorageReadWithoutFormat() const { return hasStorageReadWithoutFormat; }

    // A memory type allowed by `typeBits` with all `required` flags, preferring `preferred` too;
    // UINT32_MAX when none fits.
    std::uint32_t FindMemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required,
                                 VkMemoryPropertyFlags preferred) const;
    VkMemoryPropertyFlags MemoryTypeFlags(std::uint32_t type) const;

    void SetObjectName(VkObjectType type, std::uint64_t handle, const char* name) const
    {
        instance->SetObjectName(device, type, handle, name);
    }

private:
    VulkanDevice() = default;

    std::unique_ptr<VulkanInstance> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queueFamily = 0;
    std::mutex queueMutex;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory{};
    bool hasSwapchain = false;
    bool hasDepthClamp = false;
    bool hasDrawParameters = false;
    bool hasStorageWriteWithoutFormat = false;
    bool hasStorageReadWithoutFormat = false;
};

} // namespace d3d12vk
