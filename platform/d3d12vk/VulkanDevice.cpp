/*
 * Chooses a Vulkan physical device, creates a logical device with a single graphics and compute
 * queue on it, and answers memory type questions afterwards. Make works in a fixed order:
 * instance, physical device, queue family, extensions, features, then vkCreateDevice, because each
 * step reads what earlier ones stored in the half-built object. A step that cannot be satisfied
 * ends Make with null. The memory properties and feature flags recorded on the way are what
 * FindMemoryType and the Has getters answer from, so they query Vulkan no further.
 */
#include "platform/d3d12vk/VulkanDevice.h"

#include "platform/d3d12vk/Diagnostics.h"

#include <cstring>
#include <vector>

namespace d3d12vk
{

// The unique_ptr owns the object from the start, so every early return runs the destructor on a
// partly built device. That works because `device` stays VK_NULL_HANDLE until vkCreateDevice
// succeeds, and `instance` cleans up after itself.
std::unique_ptr<VulkanDevice> VulkanDevice::Make(const std::uint8_t* deviceUuid)
{
    std::unique_ptr<VulkanDevice> result(new VulkanDevice);
    result->instance = VulkanInstance::Make();
    if (!result->instance)
    {
        return nullptr;
    }
    // PhysicalDevices has already dropped devices below Vulkan 1.3, so the core 1.1 to 1.3 calls
    // and structures used from here on are valid for every candidate.
    for (VkPhysicalDevice candidate : result->instance->PhysicalDevices())
    {
        VkPhysicalDeviceIDProperties ids{};
        ids.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
        VkPhysicalDeviceProperties2 properties{};
        properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        properties.pNext = &ids;
        vkGetPhysicalDeviceProperties2(candidate, &properties);
        // A null UUID makes the test true for the first candidate, so enumeration order decides
        // and nothing ranks the devices.
        if (!deviceUuid || std::memcmp(ids.deviceUUID, deviceUuid, VK_UUID_SIZE) == 0)
        {
            result->physical = candidate;
            result->properties = properties.properties;
            break;
        }
    }
    if (result->physical == VK_NULL_HANDLE)
    {
        Report("no Vulkan 1.3 device %s", deviceUuid ? "matches the adapter" : "is available");
        return nullptr;
    }
    // Kept for the life of the device, since FindMemoryType and MemoryTypeFlags read this copy.
    vkGetPhysicalDeviceMemoryProperties(result->physical, &result->memory);

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(result->physical, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(result->physical, &familyCount, families.data());
    bool found = false;
    // Both bits must be in the same family. Graphics, compute and transfer (1 + 2 + 4 = 7) masked
    // with 3 gives 3 and passes; compute and transfer (6) gives 2 and is passed over. `found` is
    // separate because family 0 is a valid answer as well as the default.
    for (uint32_t i = 0; i < familyCount && !found; ++i)
    {
        const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
        if ((families[i].queueFlags & wanted) == wanted)
        {
            result->queueFamily = i;
            found = true;
        }
    }
    if (!found)
    {
        Report("the Vulkan device has no graphics and compute queue");
        return nullptr;
    }

    uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(result->physical, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateDeviceExtensionProperties(result->physical, nullptr, &extensionCount, available.data());
    std::vector<const char*> extensions;
    for (const VkExtensionProperties& extension : available)
    {
        // The device's swapchain extension depends on the instance's surface extension, so it is
        // enabled only when both are there; otherwise the device is still made, with
        // `hasSwapchain` false.
        if (std::strcmp(extension.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0 &&
            result->instance->HasExtension("VK_KHR_surface"))
        {
            extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
            result->hasSwapchain = true;
        }
    }

    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(result->physical, &supported);
    // One query fills the whole chain, features to 1.1 to 1.2 to 1.3 through pNext. Each sType
    // must be set first, as it is how the driver recognises a link.
    VkPhysicalDeviceVulkan13Features features13{};
    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    VkPhysicalDeviceVulkan12Features features12{};
    features12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    features12.pNext = &features13;
    VkPhysicalDeviceVulkan11Features features11{};
    features11.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES;
    features11.pNext = &features12;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &features11;
    vkGetPhysicalDeviceFeatures2(result->physical, &features);
    // These three have no fallback, so their absence fails Make. The features copied from
    // `supported` below are optional.
    if (!features13.dynamicRendering || !features13.synchronization2 || !features12.timelineSemaphore)
    {
        Report("the Vulkan device lacks dynamic rendering, synchronization2 or timeline semaphores");
        return nullptr;
    }
    // Only what the layer relies on is enabled, so validation catches any use beyond it.
    VkPhysicalDeviceVulkan13Features enable13{};
    enable13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    enable13.dynamicRendering = VK_TRUE;
    enable13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features enable12{};
    enable12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    enable12.pNext = &enable13;
    enable12.timelineSemaphore = VK_TRUE;
    VkPhysicalDeviceVulkan11Features enable11{};
    enable11.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES;
    enable11.pNext = &enable12;
    // Optional features are copied from what the device reports rather than set to true, because
    // asking for an unsupported one makes vkCreateDevice fail.
    enable11.shaderDrawParameters = features11.shaderDrawParameters;
    VkPhysicalDeviceFeatures2 enable{};
    enable.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    enable.pNext = &enable11;
    enable.features.depthClamp = supported.depthClamp;
    enable.features.depthBiasClamp = supported.depthBiasClamp;
    enable.features.independentBlend = supported.independentBlend;
    enable.features.textureCompressionBC = supported.textureCompressionBC;
    enable.features.shaderStorageImageWriteWithoutFormat = supported.shaderStorageImageWriteWithoutFormat;
    enable.features.shaderStorageImageReadWithoutFormat = supported.shaderStorageImageReadWithoutFormat;
    enable.features.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;
    enable.features.vertexPipelineStoresAndAtomics = supported.vertexPipelineStoresAndAtomics;
    enable.features.samplerAnisotropy = supported.samplerAnisotropy;
    enable.features.fillModeNonSolid = supported.fillModeNonSolid;
    enable.features.imageCubeArray = supported.imageCubeArray;
    // Texel offsets on Gather and on sampling with explicit gradients, which every Direct3D 12 device takes,
    // compile to image operands that need this feature in Vulkan.
    enable.features.shaderImageGatherExtended = supported.shaderImageGatherExtended;
    enable.features.geometryShader = supported.geometryShader;
    enable.features.tessellationShader = supported.tessellationShader;
    enable.features.multiDrawIndirect = supported.multiDrawIndirect;
    enable.features.drawIndirectFirstInstance = supported.drawIndirectFirstInstance;
    // Recorded from the same values that were enabled, so a true getter means the feature is both
    // supported and switched on.
    result->hasDepthClamp = supported.depthClamp == VK_TRUE;
    result->hasDrawParameters = features11.shaderDrawParameters == VK_TRUE;
    result->hasStorageWriteWithoutFormat = supported.shaderStorageImageWriteWithoutFormat == VK_TRUE;
    result->hasStorageReadWithoutFormat = supported.shaderStorageImageReadWithoutFormat == VK_TRUE;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = result->queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;

    // Core features travel in the chained VkPhysicalDeviceFeatures2, so pEnabledFeatures must stay
    // null; Vulkan forbids giving both.
    info.pNext = &enable;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    const VkResult created = vkCreateDevice(result->physical, &info, nullptr, &result->device);
    if (created != VK_SUCCESS)
    {
        Report("vkCreateDevice failed (%d)", created);
        return nullptr;
    }
    vkGetDeviceQueue(result->device, result->queueFamily, 0, &result->queue);
    return result;
}

// The GPU must be idle before the device goes, and objects made from the device must already be
// destroyed by their owners. The `instance` member is released after this body runs, which keeps
// the required order of device first, instance second.
VulkanDevice::~VulkanDevice()
{
    if (device != VK_NULL_HANDLE)
    {
        vkDeviceWaitIdle(device);
        vkDestroyDevice(device, nullptr);
    }
}

// Returns the first type that has both the required and the preferred flags, else the first with
// just the required ones. With `typeBits` 0b110, host-visible required and device-local preferred,
// type 0 is excluded, a merely host-visible type 1 becomes the fallback, and a type 2 with both
// flags is returned. With no preferred flags the first fit wins.
std::uint32_t VulkanDevice::FindMemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required,
                                           VkMemoryPropertyFlags preferred) const
{
    std::uint32_t fallback = UINT32_MAX;
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
    {
        const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        // Bit i of `typeBits` stands for memory type i, as in VkMemoryRequirements; Vulkan has at
        // most 32 types, so the shift stays in range.
        if ((typeBits & (1u << i)) == 0 || (flags & required) != required)
        {
            continue;
        }
        if ((flags & preferred) == preferred)
        {
            return i;
        }
        if (fallback == UINT32_MAX)
        {
            fallback = i;
        }
    }
    return fallback;
}

// `type` must be a real index below memoryTypeCount: check a FindMemoryType result against
// UINT32_MAX before passing it here.
VkMemoryPropertyFlags VulkanDevice::MemoryTypeFlags(std::uint32_t type) const
{
    return memory.memoryTypes[type].propertyFlags;
}

} // namespace d3d12vk
