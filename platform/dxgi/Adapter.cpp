/*
 * Presents a Vulkan physical device as a DXGI adapter. The constructor queries Vulkan once and
 * copies the results into `desc` and `uuid`, which the getters answer from; the VkPhysicalDevice
 * itself is not kept. VulkanDevice::Make creates its own instance, where that handle would mean
 * nothing, so the UUID is what identifies the same hardware there.
 */
#include "platform/dxgi/Adapter.h"

#include "platform/dxgi/Output.h"

#include <SDL.h>

#include <cstring>

namespace dxgi
{

Adapter* Adapter::Make(IDXGIFactory6* factory, VkPhysicalDevice physical, bool hasOutputs)
{
    return new Adapter(factory, physical, hasOutputs);
}

Adapter::Adapter(IDXGIFactory6* factory, VkPhysicalDevice physical, bool hasOutputs)
    : ComObject("IDXGIAdapter"), factory(factory), hasOutputs(hasOutputs)
{
    VkPhysicalDeviceIDProperties ids{};
    ids.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    properties.pNext = &ids;
    vkGetPhysicalDeviceProperties2(physical, &properties);
    std::memcpy(uuid, ids.deviceUUID, VK_UUID_SIZE);

    const VkPhysicalDeviceProperties& p = properties.properties;
    // Stopping at 127 leaves the last of the 128 elements zero as terminator. The unsigned cast
    // keeps a byte such as 0xE9 from being sign-extended when widened.
    for (std::size_t i = 0; i < 127 && p.deviceName[i]; ++i)
    {
        desc.Description[i] = static_cast<unsigned char>(p.deviceName[i]);
    }
    desc.VendorId = p.vendorID;
    desc.DeviceId = p.deviceID;
    desc.Revision = p.driverVersion;
    if (ids.deviceLUIDValid)
    {
        std::memcpy(&desc.AdapterLuid, ids.deviceLUID, sizeof(desc.AdapterLuid));
    }
    else
    {
        // A stable stand-in: the first bytes of the device UUID.
        std::memcpy(&desc.AdapterLuid, ids.deviceUUID, sizeof(desc.AdapterLuid));
    }

    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    VkDeviceSize deviceLocal = 0;
    // Device-local heaps are added up: 8192 MiB and 256 MiB are reported as 8448 MiB.
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; ++i)
    {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
        {
            deviceLocal += memory.memoryHeaps[i].size;
        }
    }
    // Other device types, CPU and virtual GPU among them, report the sum as shared memory instead.
    const bool gpu = p.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ||
                     p.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    if (gpu)
    {
        desc.DedicatedVideoMemory = deviceLocal;
    }
    else
    {
        desc.SharedSystemMemory = deviceLocal;
    }
    desc.Flags =
        p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
}

// IVulkanAdapter is a separate base outside ComObject's interface list, so it is answered here,
// with the cast giving the pointer to that base.
HRESULT Adapter::QueryInterface(REFIID riid, void** object)
{
    if (object && riid == __uuidof(IVulkanAdapter))
    {
        AddRef();
        *object = static_cast<IVulkanAdapter*>(this);
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}

HRESULT Adapter::GetParent(REFIID riid, void** parent)
{
    return factory->QueryInterface(riid, parent);
}

HRESULT Adapter::EnumOutputs(UINT index, IDXGIOutput** output)
{
    if (!output)
    {
        return E_INVALIDARG;
    }
    *output = nullptr;
    // SDL can count displays only once its video subsystem is up; before that the adapter simply
    // has no outputs.
    const int displays = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    if (!hasOutputs || static_cast<int>(index) >= displays)
    {
        return DXGI_ERROR_NOT_FOUND;
    }
    *output = Output::Make(this, static_cast<int>(index));
    return S_OK;
}

HRESULT Adapter::GetDesc1(DXGI_ADAPTER_DESC1* out)
{
    if (!out)
    {
        return E_INVALIDARG;
    }
    *out = desc;
    return S_OK;
}

} // namespace dxgi
