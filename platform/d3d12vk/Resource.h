#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/Memory.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace d3d12vk
{

class Heap;

// What picks one of a texture's image views.
struct ImageViewKey
{
    VkImageViewType type;
    VkFormat format;
    VkImageAspectFlags aspect;
    std::uint32_t firstMip, mipCount, firstLayer, layerCount;

    auto Tie() const { return std::tie(type, format, aspect, firstMip, mipCount, firstLayer, layerCount); }
    bool operator<(const ImageViewKey& other) const { return Tie() < other.Tie(); }
};

// ID3D12Resource: a buffer (a VkBuffer with every usage and a range of the GPU address space)
// or a texture (a VkImage, TYPELESS formats made mutable). Committed resources own their memory;
// placed ones bind into their heap and keep it alive.
class Resource final
    : public DeviceChild<ID3D12Resource, ID3D12Resource, ID3D12Pageable, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT MakeCommitted(Device& device, const D3D12_HEAP_PROPERTIES& heapProperties,
                                 D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC& desc,
                                 D3D12_RESOURCE_STATES initialState, Resource** out);
    static HRESULT MakePlaced(Device& device, Heap& heap, UINT64 offset, const D3D12_RESOURCE_DESC& desc,
                              D3D12_RESOURCE_STATES initialState, Resource** out);
    // The Vulkan memory needs of a resource so described, without making one.
    static HRESULT Requirements(Device& device, const D3D12_RESOURCE_DESC& desc, VkMemoryRequirements& out);
    ~Resource() override;

    HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void STDMETHODCALLTYPE Unmap(UINT subresource, const D3D12_RANGE* writtenRange) override;
    D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }
    const D3D12_RESOURCE_DESC& GetDescConst() const { return desc; }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return gpuAddress; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override;
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override;
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* properties,
                                                D3D12_HEAP_FLAGS* flags) override;

    bool IsBuffer() const { return buffer != VK_NULL_HANDLE; }
    VkBuffer Buffer() const { return buffer; }
    VkImage Image() const { return image; }
    VkFormat ImageFormat() const { return imageFormat; }
    VkImageAspectFlags Aspects() const { return aspects; }
    const FormatInfo* Format() const { return format; }
    std::uint32_t MipCount() const { return mipCount; }
    std::uint32_t LayerCount() const { return layerCount; }
    VkExtent3D MipExtent(std::uint32_t mip) const;
    // The layout of the state the resource was made in, which an aliasing barrier restores.
    VkImageLayout InitialLayout() const { return initialLayout; }
    // Cached per resource and destroyed with it, as Direct3D 12 descriptors do not own resources.
    VkImageView View(const ImageViewKey& key);
    VkBufferView TexelView(VkFormat format, VkDeviceSize offset, VkDeviceSize range);

protected:
    void OnNameChanged() override;

private:
    Resource(Device& device, const D3D12_RESOURCE_DESC& desc, const D3D12_HEAP_PROPERTIES& heapProperties,
             D3D12_HEAP_FLAGS heapFlags);
    HRESULT CreateObject(D3D12_RESOURCE_STATES initialState);
    HRESULT BindMemory(VkDeviceMemory memory, std::uint64_t offset);

    D3D12_RESOURCE_DESC desc;
    D3D12_HEAP_PROPERTIES heapProperties;
    D3D12_HEAP_FLAGS heapFlags;
    const FormatInfo* format = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkFormat imageFormat = VK_FORMAT_UNDEFINED;
    VkImageUsageFlags imageUsage = 0;
    VkImageAspectFlags aspects = 0;
    VkImageLayout initialLayout = VK_IMAGE_LAYOUT_GENERAL;
    std::uint32_t mipCount = 1;
    std::uint32_t layerCount = 1;
    Allocation ownMemory;
    Microsoft::WRL::ComPtr<Heap> heap;
    std::uint8_t* mapped = nullptr;
    bool coherent = true;
    D3D12_GPU_VIRTUAL_ADDRESS gpuAddress = 0;
    std::mutex viewMutex;
    std::map<ImageViewKey, VkImageView> views;
    std::map<std::tuple<VkFormat, VkDeviceSize, VkDeviceSize>, VkBufferView> texelViews;
};

} // namespace d3d12vk
