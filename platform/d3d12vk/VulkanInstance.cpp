/*
 * Brings up a Vulkan 1.3 instance, with validation on request, and lists the physical devices fit
 * for use. Make first gathers the extensions it will enable; HasExtension answers from that list,
 * which in turn decides whether validation and object naming are possible. Messages from the layer
 * reach OnValidationMessage, which reports them and adds errors to a counter shared by the whole
 * process. Debug functions belong to an extension and are looked up through the instance, so that
 * happens only after vkCreateInstance succeeds.
 */
#include "platform/d3d12vk/VulkanInstance.h"

#include "platform/d3d12vk/Diagnostics.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace d3d12vk
{
namespace
{

// Atomic because the callback runs on whichever thread made the Vulkan call, and several instances
// can share the counter.
std::atomic<std::uint64_t> validationErrors{0};

// Make subscribes to errors and warnings only, so a message without the error bit is a warning.
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    const bool isError = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0;
    if (isError)
    {
        ++validationErrors;
    }
    Report("vulkan %s: %s", isError ? "error" : "warning", data->pMessage ? data->pMessage : "");
    // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would ask the layer
    // to abort it.
    return VK_FALSE;
}

// Only the exact value "1" turns validation on; "true", "0", an empty value or an unset variable
// leave it off.
bool WantValidation()
{
    const char* value = std::getenv("SKYVALE_VK_VALIDATION");
    return value && std::strcmp(value, "1") == 0;
}

// Checked beforehand because naming a layer that is not installed makes vkCreateInstance fail. The
// first call gets the count, the second fills the array.
bool LayerInstalled(const char* name)
{
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties& layer : layers)
    {
        if (std::strcmp(layer.layerName, name) == 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<VulkanInstance> VulkanInstance::Make()
{
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());

    std::unique_ptr<VulkanInstance> result(new VulkanInstance);
    // The list stores these pointers, not copies, so the names must be string literals or
    // otherwise outlive the instance object.
    const char* wanted[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME, "VK_KHR_surface", "VK_KHR_xlib_surface",
                            "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"};
    for (const char* name : wanted)
    {
        // Wayland's client library complains on stderr when there is no Wayland session to use.
        if (std::strcmp(name, "VK_KHR_wayland_surface") == 0 && !std::getenv("WAYLAND_DISPLAY"))
        {
            continue;
        }
        // A wanted extension the loader does not offer is left out instead of failing, so an
        // instance can exist without any window system.
        for (const VkExtensionProperties& extension : available)
        {
            if (std::strcmp(extension.extensionName, name) == 0)
            {
                result->extensions.push_back(name);
            }
        }
    }

    const char* validationLayer = "VK_LAYER_KHRONOS_validation";
    // Must follow the loop above, since HasExtension reads the list it fills. The messenger needs
    // debug utils, so without that extension the layer is not enabled either.
    const bool validate = WantValidation() && LayerInstalled(validationLayer) &&
                          result->HasExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Skyvale";
    application.pEngineName = "Skyvale d3d12vk";
    application.apiVersion = VK_API_VERSION_1_3;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    messengerInfo.messageType =
        VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    // Performance advice only when the best-practices checks are asked for: most of it comes from them.
    const char* enables = std::getenv("VK_LAYER_ENABLES");
    if (enables && std::strstr(enables, "BEST_PRACTICES"))
    {
        messengerInfo.messageType |= VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    }
    messengerInfo.pfnUserCallback = OnValidationMessage;

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<uint32_t>(result->extensions.size());
    info.ppEnabledExtensionNames = result->extensions.data();
    if (validate)
    {
        info.enabledLayerCount = 1;
        info.ppEnabledLayerNames = &validationLayer;
        // A messenger exists only between instance creation and destruction. Chaining its settings
        // here covers messages from vkCreateInstance and vkDestroyInstance themselves.
        info.pNext = &messengerInfo;
    }
    const VkResult created = vkCreateInstance(&info, nullptr, &result->instance);
    if (created != VK_SUCCESS)
    {
        Report("vkCreateInstance failed (%d): no Vulkan 1.3 driver is installed", created);
        return nullptr;
    }
    // Depends on the extension alone, not on validation, so capture tools get object names in
    // ordinary runs too.
    if (result->HasExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME))
    {
        result->setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(result->instance, "vkSetDebugUtilsObjectNameEXT"));
    }
    if (validate)
    {
        const auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(result->instance, "vkCreateDebugUtilsMessengerEXT"));
        // If the lookup gives null, `messenger` stays null and the destructor skips its part.
        if (createMessenger)
        {
            createMessenger(result->instance, &messengerInfo, nullptr, &result->messenger);
        }
    }
    return result;
}

// The messenger is a child of the instance and must go first. After a failed vkCreateInstance both
// handles are null, and vkDestroyInstance ignores a null instance.
VulkanInstance::~VulkanInstance()
{
    if (messenger != VK_NULL_HANDLE)
    {
        const auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        destroyMessenger(instance, messenger, nullptr);
    }
    vkDestroyInstance(instance, nullptr);
}

// Tells what was enabled, not what the loader offers: without WAYLAND_DISPLAY,
// "VK_KHR_wayland_surface" gives false even where it is available.
bool VulkanInstance::HasExtension(const char* name) const
{
    for (const char* extension : extensions)
    {
        if (std::strcmp(extension, name) == 0)
        {
            return true;
        }
    }
    return false;
}

// Keeps the driver's enumeration order, which VulkanDevice::Make relies on when it takes the first
// device.
std::vector<VkPhysicalDevice> VulkanInstance::PhysicalDevices() const
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    std::vector<VkPhysicalDevice> usable;
    for (VkPhysicalDevice device : devices)
    {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // Versions pack the major number above the minor above the patch, so plain integer
        // comparison works: 1.3.0 is 4206592, while 1.2.198 is 4202694 and is dropped.
        if (properties.apiVersion >= VK_API_VERSION_1_3)
        {
            usable.push_back(device);
        }
    }
    return usable;
}

void VulkanInstance::SetObjectName(VkDevice device, VkObjectType type, std::uint64_t handle,
                                   const char* name) const
{
    // The pointer is null without debug utils, and Vulkan does not accept a null handle for
    // naming.
    if (!setObjectName || handle == 0)
    {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name;
    setObjectName(device, &info);
}

// The count only grows, so to check one stretch of work compare the values before and after it.
std::uint64_t VulkanInstance::ValidationErrorCount()
{
    return validationErrors.load();
}

} // namespace d3d12vk
