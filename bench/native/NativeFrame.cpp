/*
 * Draws one fixed frame description repeatedly with plain Vulkan: an optional shadow pass, a copy
 * of its depth into a float image, then a lit pass into an offscreen colour image that can be read
 * back. Start-up loads the shaders, creates the device, uploads meshes and textures, builds one
 * pipeline per draw kind from shader reflection and writes each draw's descriptor sets once. Each
 * Draw then waits for its slot's fence, writes the frame's records into that slot's slice of one
 * ring buffer, and selects them with dynamic offsets while recording. The state object holds
 * everything and releases it, also after a failed start-up.
 */
#include "NativeFrame.h"

#include "NativeAssets.h"

#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/SpirvReflection.h"
#include "platform/d3d12vk/SpirvRewrite.h"
#include "render/effects/EffectRecords.h"
#include "render/model/MeshVertex.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
// Four bytes per pixel; ReadBack sizes its buffer by that, so a format of another size needs a
// change there too.
constexpr VkFormat kColorFormat = VK_FORMAT_R8G8B8A8_UNORM;
// Shared by the depth target and the shadow map. Its texels copy out as 32-bit floats, which is
// what lets Draw move them unchanged into the R32 float copy.
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;
constexpr uint32_t kTextureBaseBinding = 35; // t3 with the shader build's shift of 32
constexpr uint32_t kSamplerBaseBinding = 64;

// Turns every result other than VK_SUCCESS into an exception, so positive status codes such as
// VK_TIMEOUT count as failures too.
void Check(VkResult result, const char* what)
{
    if (result != VK_SUCCESS)
        throw std::runtime_error(std::string(what) + " failed (" + std::to_string(result) + ")");
}

// Integer division makes this work for any non-zero alignment, not just powers of two. With
// alignment 256, 300 gives (300 + 255) / 256 * 256 = 512, while 256 stays 256 and 0 stays 0.
VkDeviceSize AlignUp(VkDeviceSize value, VkDeviceSize alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// A plain bundle of handles without a destructor: copies share the same Vulkan objects, so exactly
// one holder may pass it to DestroyBuffer.
struct GpuBuffer
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Points at the start of the whole allocation and stays valid until the memory is freed, so
    // writes need no map call of their own.
    uint8_t* mapped = nullptr;
    VkDeviceSize size = 0;
};

// Like GpuBuffer, owns nothing by itself; DestroyImage releases the three handles together.
struct GpuImage
{
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
    // Number of levels in the image; the view covers all of them.
    uint32_t mips = 1;
};

// What feeds a shader binding, found from its set and binding (the registers of the shaders/ .hlsli files).
enum class Source
{
    PerPass,
    Matrices,
    LightCounts,
    Fog,
    PointLights,
    SpotLights,
    DirectionalLights,
    Material,
    InstanceData,
    VisibleIndex,
    Texture,
    Sampler,
};

// One descriptor slot of a pipeline after the vertex and pixel shaders' needs have been merged.
struct SetBinding
{
    uint32_t binding = 0;
    // For records in the ring this is the dynamic variant of the type the shader declares, because
    // the offset changes from frame to frame.
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    VkShaderStageFlags stages = 0;
    Source source = Source::PerPass;
};

// Unscoped so that the values index the pipelines and draws arrays directly. The order must match
// the list array in PrepareDraws, which pairs each kind with its draws by position.
enum PipelineKind : uint32_t
{
    kShadowBasic,
    kShadowInstanced,
    kLit,
    kLitInstanced,
    // Not a kind but the number of kinds, used as array size and loop bound, so it has to stay
    // last.
    kPipelineKinds
};

struct Pipeline
{
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayout> setLayouts;
    // Outer index is the bound set number, inner order is ascending binding. RecordDraws walks
    // this to fill the dynamic offsets, and Vulkan consumes them in the same order.
    std::vector<std::vector<SetBinding>> sets;
    // How many dynamic descriptors the sets hold in total; sizes each draw's offsets array, which
    // must match that count exactly when the sets are bound.
    uint32_t dynamicCount = 0;
};

// A draw with its descriptor sets and, refilled each frame, its dynamic offsets in set and binding order.
struct PreparedDraw
{
    FrameDraw draw;
    std::vector<VkDescriptorSet> sets;
    std::vector<uint32_t> offsets;
    // This frame's per-draw records.
    uint32_t matricesOffset = 0;
    uint32_t materialOffset = 0;
};

// A shader ready for a pipeline: the rewritten words go to the driver, while the reflection still
// carries the set numbers from before the rewrite.
struct Shader
{
    d3d12vk::SpirvReflection reflection;
    std::vector<uint32_t> words;
    // Set when the rewritten module needs the shaderDrawParameters device feature; this is why the
    // shaders are loaded before the device is created.
    bool drawParameters = false;
};

// The shaders' set 1 (the material and the instance records) is bound as set 0 and their set 0 (the pass, the
// lights and the textures) as set 1. lavapipe (Mesa 22.3) inlines the values of the first constant buffer whose
// uniforms steer a shader's branches or loops and recompiles the shader whenever a draw changes them, keeping every
// copy, unless its first attempt shrank the shader by less than half. With the light counts first, the lit shaders
// lost their light loops and were compiled again on every draw (about 2 MB kept a draw); with the material first the
// driver gives up after one attempt, as it does for our frames, whose layout (the layer's) never showed the growth.
uint32_t BoundSet(uint32_t shaderSet)
{
    // Swaps 0 and 1 and leaves higher sets alone: 0 gives 1, 1 gives 0, 2 gives 2. The rewrite of
    // the shader words and the descriptor layouts must both go through here, or the two would
    // disagree about where a resource sits.
    return shaderSet <= 1 ? 1 - shaderSet : shaderSet;
}

// Reads the whole file, parses and reflects it, then renumbers its descriptor sets. Any failure
// throws with the file name in the message, so a returned Shader is complete.
Shader LoadShader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + file.string());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d3d12vk::SpirvModule module;
    std::string error;
    Shader shader;
    if (!d3d12vk::ParseSpirv(bytes.data(), bytes.size(), module, error) ||
        !d3d12vk::ReflectSpirv(module, shader.reflection, error))
        throw std::runtime_error(file.string() + ": " + error);
    // The layer's adaptation of the module, once: every resource keeps the binding the shader build gave its
    // register, in the set BoundSet gives, and the HLSL decorations go.
    d3d12vk::SpirvRewrite rewrite;
    // The reflection keeps its original set numbers here; only the rewrite request gets the
    // swapped ones. CreatePipeline relies on that, since it passes the original set to SourceOf
    // and applies BoundSet itself.
    for (const d3d12vk::SpirvBinding& binding : shader.reflection.bindings)
    {
        // A comparison sampler would need a sampler with a compare operation, and CreateSampler
        // makes a single one without it, so such a shader is refused up front.
        if (binding.samplerUse & d3d12vk::SpirvModule::kComparisonSampling)
            throw std::runtime_error(file.string() + ": comparison sampling is not drawn natively");
        rewrite.resources[binding.variable] = {BoundSet(binding.set), binding.binding};
    }
    d3d12vk::RewrittenSpirv rewritten;
    if (!d3d12vk::RewriteSpirv(module, rewrite, rewritten, error))
        throw std::runtime_error(file.string() + ": " + error);
    shader.words = std::move(rewritten.words);
    shader.drawParameters = rewritten.drawParameters;
    return shader;
}

// Takes the set number the shader was built with, before BoundSet swaps it. An unknown slot throws
// at start-up rather than leaving a descriptor unwritten for the draws.
Source SourceOf(uint32_t set, uint32_t binding, bool instanced)
{
    if (set == 0)
    {
        // The same register has two meanings: basic vertex shaders read matrices of their own per
        // draw, while instanced ones take the pass record here and their transforms from the
        // instance records.
        if (binding == 0)
            return instanced ? Source::PerPass : Source::Matrices;
        if (binding == 1)
            return Source::LightCounts;
        if (binding == 2)
            return Source::Fog;
        if (binding == 32)
            return Source::PointLights;
        if (binding == 33)
            return Source::SpotLights;
        if (binding == 34)
            return Source::DirectionalLights;
        // Maps a contiguous run of kFrameTextureSlots bindings to material texture slots. Binding
        // 35 is slot 0 and binding 38 is slot 3, the subtraction PrepareDraws makes when it picks
        // the view.
        if (binding >= kTextureBaseBinding && binding < kTextureBaseBinding + kFrameTextureSlots)
            return Source::Texture;
        // Both sampler bindings are served by the one sampler object.
        if (binding == kSamplerBaseBinding || binding == kSamplerBaseBinding + 1)
            return Source::Sampler;
    }
    else if (set == 1)
    {
        if (binding == 0)
            return Source::Material;
        if (binding == 32)
            return Source::InstanceData;
        if (binding == 33)
            return Source::VisibleIndex;
    }
    throw std::runtime_error("a shader reads set " + std::to_string(set) + " binding " +
                             std::to_string(binding) + ", which the demo frame does not feed");
}

// Finds where an input lies in the interleaved vertex by its semantic name, so the attribute list
// follows whatever the shader declares. The lookup is exact and case-sensitive, and a name outside
// the table throws.
uint32_t SemanticOffset(const std::string& semantic)
{
    static const std::map<std::string, uint32_t> kOffsets = {{"POSITION", offsetof(MeshVertex, Position)},
                                                             {"NORMAL", offsetof(MeshVertex, Normal)},
                                                             {"TANGENT", offsetof(MeshVertex, Tangent)},
                                                             {"BITANGENT", offsetof(MeshVertex, Bitangent)},
                                                             {"TEXCOORD", offsetof(MeshVertex, TexCoord)}};
    const auto found = kOffsets.find(semantic);
    if (found == kOffsets.end())
        throw std::runtime_error("the vertex shader reads " + semantic + ", which meshes do not have");
    return found->second;
}

// Called by the driver side on whichever thread made the offending Vulkan call, hence the atomic
// counter. The user pointer is the counter inside State, which therefore has to outlive the
// messenger.
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                   void* user)
{
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
    {
        static_cast<std::atomic<uint64_t>*>(user)->fetch_add(1);
        std::fprintf(stderr, "native validation: %s\n", data->pMessage);
    }
    // VK_FALSE lets the Vulkan call that triggered the message go on as usual.
    return VK_FALSE;
}
} // namespace

// Everything behind NativeFrame. Handles start out null, so the destructor can run after start-up
// has stopped at any point and destroy only what exists.
struct NativeFrame::State
{
    // A copy of the caller's description. Its mesh, texture, material and group indices refer to
    // the vectors below, which are filled in the same order.
    FrameDescription frame;
    Settings settings;
    // Counts warnings and errors together; its address is given to the debug messenger.
    std::atomic<uint64_t> validationMessages{0};
    std::string deviceName;

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkDevice device = VK_NULL_HANDLE;
    uint32_t family = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    // One command buffer and one fence per frame in flight, both indexed by frameCount modulo
    // framesInFlight.
    std::vector<VkCommandBuffer> commandBuffers;
    std::vector<VkFence> fences;
    // Frames submitted so far. It selects the slot and ring slice of the next frame, and its zero
    // value marks the targets as never used.
    uint64_t frameCount = 0;
    // The targets stay in the layouts the previous frame left them in: a transition from UNDEFINED lets
    // lavapipe throw the contents away by making the storage again, which costs more than the frame.
    VkImageLayout colorLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Gives the layout an image is in when a frame begins: undefined before the first submitted
    // frame, afterwards the steady one each frame leaves behind. It fits only images that nothing
    // outside Draw transitions; the colour target, which ReadBack also moves, is tracked in
    // colorLayout instead.
    VkImageLayout PreviousLayout(VkImageLayout steady) const
    {
        return frameCount == 0 ? VK_IMAGE_LAYOUT_UNDEFINED : steady;
    }

    std::vector<GpuBuffer> vertexBuffers;
    std::vector<GpuBuffer> indexBuffers;
    std::vector<uint32_t> vertexCounts;
    std::vector<uint32_t> indexCounts;
    // One storage buffer per instance group, written once at start-up and bound without a dynamic
    // offset.
    std::vector<GpuBuffer> instanceBuffers;
    std::vector<GpuImage> textures;
    // One texel of zeros for every texture slot that has nothing else to show.
    GpuImage defaultTexture;
    GpuImage shadowMap;
    // The R32 float copy of the shadow map the lit shaders load, as our frame makes it: llvmpipe loads texels
    // of a colour format far faster than of a depth one. The copy goes through a buffer, as Vulkan copies
    // between depth and colour images only that way.
    GpuImage shadowCopy;
    GpuBuffer shadowTexels;
    GpuImage color;
    GpuImage depth;
    VkSampler sampler = VK_NULL_HANDLE;

    // One mapped buffer split into framesInFlight slices of sliceSize bytes. The CPU writes one
    // slice while the GPU may still be reading the others.
    GpuBuffer ring;
    // Texture uploads in flight; kept here so that a failed start-up still releases them.
    std::vector<GpuBuffer> staging;
    // Spacing of the records in the ring. CreateDevice raises it if the device's uniform or
    // storage offset alignment is larger than 256.
    VkDeviceSize alignment = 256;
    VkDeviceSize sliceSize = 0;
    // Byte position of the current frame's slice in the ring; sliceUsed counts the bytes taken
    // within it. WriteRecords sets both and Push advances the second.
    VkDeviceSize sliceBase = 0;
    VkDeviceSize sliceUsed = 0;

    Pipeline pipelines[kPipelineKinds];
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    std::vector<PreparedDraw> draws[kPipelineKinds];

    // This frame's shared records.
    uint32_t shadowPassOffset = 0;
    uint32_t litPassOffset = 0;
    uint32_t lightCountsOffset = 0;
    uint32_t fogOffset = 0;
    uint32_t pointLightsOffset = 0;
    uint32_t spotLightsOffset = 0;
    uint32_t directionalLightsOffset = 0;
    // Ring offset of each group's visible list, indexed by group number.
    std::vector<uint32_t> visibleOffsets;

    ~State();
    void CreateDevice(bool drawParameters);
    uint32_t MemoryType(uint32_t bits, VkMemoryPropertyFlags wanted) const;
    GpuBuffer CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage);
    GpuImage CreateImage(uint32_t width, uint32_t height, uint32_t mips, VkFormat format,
                         VkImageUsageFlags usage, VkImageAspectFlags aspect);
    void DestroyBuffer(GpuBuffer& buffer);
    void DestroyImage(GpuImage& image);
    VkCommandBuffer BeginOneTime();
    void EndOneTime(VkCommandBuffer commandBuffer);
    void UploadMeshes(NativeAssets& assets);
    void UploadTextures();
    void CreateTargets();
    void CreateSampler();
    void CreatePipeline(PipelineKind kind, const Shader& vertex, const Shader* pixel);
    VkDeviceSize RangeOf(Source source, const FrameDraw& draw) const;
    void PrepareDraws();
    uint32_t Push(const void* data, size_t size);
    // Uploads a list as one block. An empty list still uploads a single zeroed record, because a
    // descriptor range may not be empty; RangeOf counts at least one record for the same reason,
    // and the two must agree.
    template <class Record> uint32_t PushRecords(const std::vector<Record>& records)
    {
        static const Record kNone{};
        return records.empty() ? Push(&kNone, sizeof(Record))
                               : Push(records.data(), records.size() * sizeof(Record));
    }
    void WriteRecords();
    uint32_t OffsetOf(Source source, const PreparedDraw& draw, bool shadowPass) const;
    void RecordDraws(VkCommandBuffer commandBuffer, PipelineKind kind, bool shadowPass);
};

// Releases in dependency order: device objects, then the device, then the messenger, then the
// instance. Destroying a null handle is a no-op in Vulkan, so members that were never created need
// no check.
NativeFrame::State::~State()
{
    if (device)
    {
        // Frames may still be in flight, and nothing they use may be destroyed until the device is
        // idle.
        vkDeviceWaitIdle(device);
        for (GpuBuffer& buffer : vertexBuffers)
            DestroyBuffer(buffer);
        for (GpuBuffer& buffer : indexBuffers)
            DestroyBuffer(buffer);
        for (GpuBuffer& buffer : instanceBuffers)
            DestroyBuffer(buffer);
        for (GpuBuffer& buffer : staging)
            DestroyBuffer(buffer);
        for (GpuImage& image : textures)
            DestroyImage(image);
        DestroyImage(defaultTexture);
        DestroyImage(shadowMap);
        DestroyImage(shadowCopy);
        DestroyBuffer(shadowTexels);
        DestroyImage(color);
        DestroyImage(depth);
        DestroyBuffer(ring);
        vkDestroySampler(device, sampler, nullptr);
        for (Pipeline& pipeline : pipelines)
        {
            vkDestroyPipeline(device, pipeline.pipeline, nullptr);
            vkDestroyPipelineLayout(device, pipeline.layout, nullptr);
            for (VkDescriptorSetLayout layout : pipeline.setLayouts)
                vkDestroyDescriptorSetLayout(device, layout, nullptr);
        }
        // Destroying the pool frees every descriptor set in the prepared draws; the command pool
        // below does the same for the command buffers.
        vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        for (VkFence fence : fences)
            vkDestroyFence(device, fence, nullptr);
        vkDestroyCommandPool(device, commandPool, nullptr);
        vkDestroyDevice(device, nullptr);
    }
    if (messenger)
    {
        // The messenger functions belong to an extension and are not exported by the loader, so
        // this one is looked up through the instance, which must still be alive.
        const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(instance, messenger, nullptr);
    }
    if (instance)
        vkDestroyInstance(instance, nullptr);
}

// Goes from instance to device, queue, command buffers and fences, and settles the ring alignment.
// Every creation call below depends on it having run. The argument tells whether any loaded shader
// needs the draw-parameters feature.
void NativeFrame::State::CreateDevice(bool drawParameters)
{
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "bench_native";
    application.apiVersion = VK_API_VERSION_1_3;
    std::vector<const char*> layers;
    std::vector<const char*> extensions;
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = OnValidationMessage;
    // The callback gets this address for the life of the messenger, so State must not move;
    // NativeFrame keeps it on the heap.
    messengerInfo.pUserData = &validationMessages;
    if (settings.validation)
    {
        // Layer and extension are requested only on demand, so a machine without the validation
        // layer can still run with validation off.
        layers.push_back("VK_LAYER_KHRONOS_validation");
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledLayerCount = static_cast<uint32_t>(layers.size());
    instanceInfo.ppEnabledLayerNames = layers.data();
    instanceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    Check(vkCreateInstance(&instanceInfo, nullptr, &instance), "vkCreateInstance");
    if (settings.validation)
    {
        const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        if (!create)
            throw std::runtime_error("the validation layer has no debug messenger");
        Check(create(instance, &messengerInfo, nullptr, &messenger), "vkCreateDebugUtilsMessengerEXT");
    }

    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    if (devices.empty())
        throw std::runtime_error("no Vulkan device");
    // Takes the first device the loader lists, without ranking them. On a machine with several,
    // that order decides what is measured; deviceName tells which one it was.
    physical = devices.front();
    vkGetPhysicalDeviceProperties(physical, &properties);
    deviceName = properties.deviceName;
    // Dynamic rendering is core in 1.3 and every 1.3 device must offer it, so after this check it
    // can be enabled below without a query.
    if (properties.apiVersion < VK_API_VERSION_1_3)
        throw std::runtime_error("the Vulkan device does not offer 1.3");

    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
    // UINT32_MAX stands for "none yet"; it also ends the loop at the first family with graphics
    // support, which serves transfers as well.
    family = UINT32_MAX;
    for (uint32_t i = 0; i < count && family == UINT32_MAX; ++i)
    {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
            family = i;
    }
    if (family == UINT32_MAX)
        throw std::runtime_error("no graphics queue");

    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(physical, &supported);
    VkPhysicalDeviceVulkan13Features features13{};
    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    features13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceVulkan11Features features11{};
    features11.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES;
    features11.pNext = &features13;
    // Requested only when a shader uses it, so a device without the feature still works for
    // shaders that do not.
    features11.shaderDrawParameters = drawParameters ? VK_TRUE : VK_FALSE;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &features11;
    // Optional features are copied from what the device reports: asking for an unsupported one
    // would make vkCreateDevice fail. CreateSampler tests the same anisotropy flag again before
    // using it.
    features.features.samplerAnisotropy = supported.samplerAnisotropy;
    features.features.depthBiasClamp = supported.depthBiasClamp;
    // The lit shaders sample with offsets.
    features.features.shaderImageGatherExtended = supported.shaderImageGatherExtended;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    // The features travel in the pNext chain (features, then 1.1, then 1.3), so pEnabledFeatures
    // has to stay null.
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    Check(vkCreateDevice(physical, &deviceInfo, nullptr, &device), "vkCreateDevice");
    vkGetDeviceQueue(device, family, 0, &queue);

    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Allows Draw to reset one slot's command buffer by itself while the others from the same pool
    // are still pending.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = family;
    Check(vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    commandBuffers.resize(settings.framesInFlight);
    VkCommandBufferAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = settings.framesInFlight;
    Check(vkAllocateCommandBuffers(device, &allocateInfo, commandBuffers.data()), "vkAllocateCommandBuffers");
    fences.resize(settings.framesInFlight);
    for (VkFence& fence : fences)
    {
        VkFenceCreateInfo fenceInfo{};
        fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Created signalled because Draw waits on the fence before submitting anything; an
        // unsignalled fence would block the first frames forever.
        fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        Check(vkCreateFence(device, &fenceInfo, nullptr, &fence), "vkCreateFence");
    }
    // One spacing that satisfies both kinds of dynamic offset lets uniform and storage records
    // share the ring. With device limits of 64 and 16 it stays 256.
    alignment = std::max<VkDeviceSize>({alignment, properties.limits.minUniformBufferOffsetAlignment,
                                        properties.limits.minStorageBufferOffsetAlignment});
}

// Finds the first memory type that the resource accepts and that has all the wanted properties.
// With bits 0b110, type 0 is skipped whatever its properties; type 1 is taken if it has them,
// otherwise type 2 is tried. Throws when none fits.
uint32_t NativeFrame::State::MemoryType(uint32_t bits, VkMemoryPropertyFlags wanted) const
{
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
    {
        if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    }
    throw std::runtime_error("no suitable memory type");
}

// Buffers live in host-visible memory, mapped for good: written once at start-up, or each frame for the ring.
GpuBuffer NativeFrame::State::CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage)
{
    GpuBuffer buffer;
    buffer.size = size;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    Check(vkCreateBuffer(device, &info, nullptr, &buffer.buffer), "vkCreateBuffer");
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, buffer.buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        MemoryType(requirements.memoryTypeBits,
                   VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    Check(vkAllocateMemory(device, &allocate, nullptr, &buffer.memory), "vkAllocateMemory");
    Check(vkBindBufferMemory(device, buffer.buffer, buffer.memory, 0), "vkBindBufferMemory");
    void* mapped = nullptr;
    Check(vkMapMemory(device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    buffer.mapped = static_cast<uint8_t*>(mapped);
    return buffer;
}

// Creates a single-layer 2D image in device-local memory together with a view over all its levels.
// The contents start undefined, and the image has to be moved out of the undefined layout before
// its first use.
GpuImage NativeFrame::State::CreateImage(uint32_t width, uint32_t height, uint32_t mips, VkFormat format,
                                         VkImageUsageFlags usage, VkImageAspectFlags aspect)
{
    GpuImage image;
    image.width = width;
    image.height = height;
    image.mips = mips;
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = mips;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    Check(vkCreateImage(device, &info, nullptr, &image.image), "vkCreateImage");
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, image.image, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    Check(vkAllocateMemory(device, &allocate, nullptr, &image.memory), "vkAllocateMemory");
    Check(vkBindImageMemory(device, image.image, image.memory, 0), "vkBindImageMemory");
    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image.image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.subresourceRange = {aspect, 0, mips, 0, 1};
    Check(vkCreateImageView(device, &viewInfo, nullptr, &image.view), "vkCreateImageView");
    return image;
}

// Freeing the memory also ends its mapping. The struct is reset afterwards, so a second call, for
// instance from the destructor, finds null handles and does nothing.
void NativeFrame::State::DestroyBuffer(GpuBuffer& buffer)
{
    vkDestroyBuffer(device, buffer.buffer, nullptr);
    vkFreeMemory(device, buffer.memory, nullptr);
    buffer = GpuBuffer{};
}

void NativeFrame::State::DestroyImage(GpuImage& image)
{
    vkDestroyImageView(device, image.view, nullptr);
    vkDestroyImage(device, image.image, nullptr);
    vkFreeMemory(device, image.memory, nullptr);
    image = GpuImage{};
}

// Starts a temporary command buffer from the same pool the frames use. Pair it with EndOneTime,
// which submits and frees it.
VkCommandBuffer NativeFrame::State::BeginOneTime()
{
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkCommandBufferAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    Check(vkAllocateCommandBuffers(device, &allocateInfo, &commandBuffer), "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    Check(vkBeginCommandBuffer(commandBuffer, &begin), "vkBeginCommandBuffer");
    return commandBuffer;
}

// Blocks until the whole queue is idle. On return the GPU has finished with every buffer the
// commands used, so UploadTextures can destroy its staging buffers and ReadBack can read its
// target.
void NativeFrame::State::EndOneTime(VkCommandBuffer commandBuffer)
{
    Check(vkEndCommandBuffer(commandBuffer), "vkEndCommandBuffer");
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    Check(vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE), "vkQueueSubmit");
    Check(vkQueueWaitIdle(queue), "vkQueueWaitIdle");
    vkFreeCommandBuffers(device, commandPool, 1, &commandBuffer);
}

// Appends to the four mesh vectors in step, so that a mesh index from a draw fits all of them, and
// then builds the instance buffers in group order.
void NativeFrame::State::UploadMeshes(NativeAssets& assets)
{
    for (const MeshSource& source : frame.meshes)
    {
        const MeshGeometry geometry = assets.ReadMesh(source);
        // An empty mesh still gets a 4-byte buffer, as zero is not a valid size. The counts keep
        // the true number, and RecordDraws goes by them.
        const VkDeviceSize vertexBytes =
            std::max<VkDeviceSize>(geometry.vertices.size() * sizeof(MeshVertex), 4);
        GpuBuffer vertices = CreateBuffer(vertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        std::memcpy(vertices.mapped, geometry.vertices.data(), geometry.vertices.size() * sizeof(MeshVertex));
        vertexBuffers.push_back(vertices);
        vertexCounts.push_back(static_cast<uint32_t>(geometry.vertices.size()));
        const VkDeviceSize indexBytes = std::max<VkDeviceSize>(geometry.indices.size() * sizeof(uint32_t), 4);
        GpuBuffer indices = CreateBuffer(indexBytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
        std::memcpy(indices.mapped, geometry.indices.data(), geometry.indices.size() * sizeof(uint32_t));
        indexBuffers.push_back(indices);
        // Zero here means a mesh without indices, which RecordDraws draws straight from its
        // vertices.
        indexCounts.push_back(static_cast<uint32_t>(geometry.indices.size()));
    }
    for (const InstanceGroupRecords& group : frame.groups)
    {
        // At least one record of room; for an empty group the memcpy below copies nothing.
        const VkDeviceSize bytes = std::max<size_t>(group.records.size(), 1) * sizeof(InstanceData);
        GpuBuffer buffer = CreateBuffer(bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
        std::memcpy(buffer.mapped, group.records.data(), group.records.size() * sizeof(InstanceData));
        instanceBuffers.push_back(buffer);
    }
}

// Every texture gets the full mip chain, as the layer gives a texture made with MipLevels 0: the levels the
// file holds are copied, the rest made by halving the level above.
void NativeFrame::State::UploadTextures()
{
    // All textures share this one command buffer, which is submitted once at the end. Until then
    // every staging buffer has to stay alive.
    VkCommandBuffer commandBuffer = BeginOneTime();
    // Records a layout change for a run of mip levels. The stage masks are broad enough for all
    // uses in this method: first use, copy to copy, and copy to fragment shader; the access masks
    // narrow down each case.
    auto toLayout = [&](const GpuImage& image, uint32_t mip, uint32_t mips, VkImageLayout from,
                        VkImageLayout to, VkAccessFlags fromAccess, VkAccessFlags toAccess)
    {
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = fromAccess;
        barrier.dstAccessMask = toAccess;
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image.image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, mip, mips, 0, 1};
        vkCmdPipelineBarrier(commandBuffer,
                             VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &barrier);
    };

    for (const TextureSource& source : frame.textures)
    {
        TexMetadata metadata;
        ScratchImage scratch;
        NativeAssets::ReadTexture(source, metadata, scratch);
        if (metadata.dimension != TEX_DIMENSION_TEXTURE2D || metadata.arraySize != 1)
            throw std::runtime_error(source.file + ": only single 2D textures are drawn natively");
        // Typeless formats do not say how to interpret the texels, and depth formats would need
        // another aspect than the colour one used throughout this method.
        const d3d12vk::FormatInfo* format = d3d12vk::FindFormat(metadata.format);
        if (!format || format->typeless || format->depth)
            throw std::runtime_error(source.file + ": a format the native frame cannot sample");
        const uint32_t width = static_cast<uint32_t>(metadata.width);
        const uint32_t height = static_cast<uint32_t>(metadata.height);
        // Levels down to 1x1, counted from the longer side: 256x64 gives log2(256) + 1 = 9, and
        // 300x200 gives floor(8.23) + 1 = 9.
        const uint32_t mips = static_cast<uint32_t>(std::floor(std::log2(std::max(width, height)))) + 1;
        GpuImage image = CreateImage(width, height, mips, format->vulkan,
                                     VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                         VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                                     VK_IMAGE_ASPECT_COLOR_BIT);
        toLayout(image, 0, mips, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                 VK_ACCESS_TRANSFER_WRITE_BIT);

        // For a single 2D texture the image index is the mip level. The minimum ignores anything
        // beyond the chain created above.
        const uint32_t stored = static_cast<uint32_t>(std::min<size_t>(scratch.GetImageCount(), mips));
        VkDeviceSize bytes = 0;
        // Each level starts at a multiple of 16 bytes, since a copy's buffer offset must be a
        // multiple of the texel block size. The copy loop below has to advance by the same rounded
        // sizes.
        for (uint32_t mip = 0; mip < stored; ++mip)
            bytes += AlignUp(scratch.GetImages()[mip].slicePitch, 16);
        GpuBuffer upload = CreateBuffer(std::max<VkDeviceSize>(bytes, 16), VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        staging.push_back(upload);
        VkDeviceSize offset = 0;
        for (uint32_t mip = 0; mip < stored; ++mip)
        {
            const ::Image& level = scratch.GetImages()[mip];
            std::memcpy(upload.mapped + offset, level.pixels, level.slicePitch);
            VkBufferImageCopy copy{};
            copy.bufferOffset = offset;
            // Vulkan wants the row length in texels, not bytes. A pitch of 512 bytes with 8-byte
            // blocks 4 texels wide gives 512 / 8 * 4 = 256; for 4-byte single texels, 400 bytes
            // give 100.
            copy.bufferRowLength =
                static_cast<uint32_t>(level.rowPitch / format->blockBytes * format->blockSize);
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip, 0, 1};
            copy.imageExtent = {static_cast<uint32_t>(level.width), static_cast<uint32_t>(level.height), 1};
            vkCmdCopyBufferToImage(commandBuffer, upload.buffer, image.image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
            offset += AlignUp(level.slicePitch, 16);
        }
        if (stored < mips)
        {
            // Blitting with a linear filter needs all three features on the format. Without them
            // the missing levels cannot be filled, and start-up stops instead of leaving them
            // undefined.
            VkFormatProperties features;
            vkGetPhysicalDeviceFormatProperties(physical, format->vulkan, &features);
            const VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_BLIT_SRC_BIT |
                                                VK_FORMAT_FEATURE_BLIT_DST_BIT |
                                                VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
            if ((features.optimalTilingFeatures & needed) != needed)
                throw std::runtime_error(source.file + ": its missing mip levels cannot be made by blits");
            // Ascending order matters, as each level is made from the one before it, which may
            // itself have just been blitted.
            for (uint32_t mip = stored; mip < mips; ++mip)
            {
                // Only the source level changes layout, and the barrier also makes its preceding
                // copy or blit finish before it is read.
                toLayout(image, mip - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                         VK_ACCESS_TRANSFER_READ_BIT);
                VkImageBlit blit{};
                blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip - 1, 0, 1};
                // Sizes are halved by shifting and held at 1, so long thin textures keep a valid
                // extent: 300x2 goes to 150x1, then 75x1, then 37x1.
                blit.srcOffsets[1] = {static_cast<int32_t>(std::max(width >> (mip - 1), 1u)),
                                      static_cast<int32_t>(std::max(height >> (mip - 1), 1u)), 1};
                blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip, 0, 1};
                blit.dstOffsets[1] = {static_cast<int32_t>(std::max(width >> mip, 1u)),
                                      static_cast<int32_t>(std::max(height >> mip, 1u)), 1};
                vkCmdBlitImage(commandBuffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image.image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
                // Back to the destination layout, so that all levels share one layout again and
                // the single barrier after the loop can cover the whole chain.
                toLayout(image, mip - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                         VK_ACCESS_TRANSFER_WRITE_BIT);
            }
        }
        toLayout(image, 0, mips, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                 VK_ACCESS_SHADER_READ_BIT);
        // The position in this vector is the texture index that materials refer to.
        textures.push_back(image);
    }

    // The slots a material leaves empty read zeros, as through the layer's view without a resource.
    defaultTexture =
        CreateImage(1, 1, 1, VK_FORMAT_R8G8B8A8_UNORM,
                    VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, VK_IMAGE_ASPECT_COLOR_BIT);
    toLayout(defaultTexture, 0, 1, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
             VK_ACCESS_TRANSFER_WRITE_BIT);
    const VkClearColorValue zero{};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // A clear writes the zeros, alpha included, without a staging buffer.
    vkCmdClearColorImage(commandBuffer, defaultTexture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1,
                         &range);
    toLayout(defaultTexture, 0, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
             VK_ACCESS_SHADER_READ_BIT);
    EndOneTime(commandBuffer);
    // Possible only because EndOneTime has waited for the copies to complete.
    for (GpuBuffer& buffer : staging)
        DestroyBuffer(buffer);
    staging.clear();
}

// One set of targets serves all frames in flight; the barriers in Draw keep consecutive frames
// from overlapping on them. The shadow images exist only with shadows enabled, so other code tests
// that flag before touching them.
void NativeFrame::State::CreateTargets()
{
    // The transfer usage is for ReadBack, which copies out of this image.
    color = CreateImage(frame.width, frame.height, 1, kColorFormat,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
    depth = CreateImage(frame.width, frame.height, 1, kDepthFormat,
                        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT);
    if (frame.shadow.enabled)
    {
        shadowMap = CreateImage(frame.shadow.width, frame.shadow.height, 1, kDepthFormat,
                                VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                                VK_IMAGE_ASPECT_DEPTH_BIT);
        shadowCopy = CreateImage(frame.shadow.width, frame.shadow.height, 1, VK_FORMAT_R32_SFLOAT,
                                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                 VK_IMAGE_ASPECT_COLOR_BIT);
        // The first factor is widened so that the product is computed in 64 bits. One float per
        // texel matches both the depth format and the copy's R32 format.
        shadowTexels = CreateBuffer(VkDeviceSize{frame.shadow.width} * frame.shadow.height * sizeof(float),
                                    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    }
}

// "TextureSampler": anisotropic, wrapping, as the layer makes it from the lit effects' static sampler.
void NativeFrame::State::CreateSampler()
{
    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(physical, &supported);
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    // Anisotropy may be used only if the device was created with it, which CreateDevice does under
    // the same condition. Otherwise the sampler stays plain trilinear.
    if (supported.samplerAnisotropy)
    {
        info.anisotropyEnable = VK_TRUE;
        info.maxAnisotropy = std::min(16.0f, properties.limits.maxSamplerAnisotropy);
    }
    info.minLod = 0.0f;
    // No upper limit, so every level of the full chains made by UploadTextures can be reached.
    info.maxLod = VK_LOD_CLAMP_NONE;
    info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    Check(vkCreateSampler(device, &info, nullptr, &sampler), "vkCreateSampler");
}

// Builds descriptor set layouts, pipeline layout and pipeline for one kind from what its shaders
// declare. A null pixel shader gives a depth-only pipeline for the shadow pass. PrepareDraws needs
// the resulting sets and layouts, so this has to run for all kinds first.
void NativeFrame::State::CreatePipeline(PipelineKind kind, const Shader& vertex, const Shader* pixel)
{
    Pipeline& pipeline = pipelines[kind];
    const bool instanced = kind == kShadowInstanced || kind == kLitInstanced;
    const bool shadow = kind == kShadowBasic || kind == kShadowInstanced;

    // Keyed by bound set, then binding. The sorted maps merge slots that both shaders use and give
    // the ascending order the dynamic offsets depend on.
    std::map<uint32_t, std::map<uint32_t, SetBinding>> sets;
    for (const Shader* shader : {&vertex, pixel})
    {
        if (!shader)
            continue;
        for (const d3d12vk::SpirvBinding& binding : shader->reflection.bindings)
        {
            SetBinding& slot = sets[BoundSet(binding.set)][binding.binding];
            slot.binding = binding.binding;
            slot.source = SourceOf(binding.set, binding.binding, instanced);
            // A slot read by both stages is visited twice and collects both stage bits.
            slot.stages |= shader->reflection.stage;
            // Records in the ring move every frame, so their descriptors become dynamic. The
            // instance records lie in a fixed buffer of their own and keep the plain storage type;
            // textures and samplers pass through unchanged.
            if (binding.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER)
                slot.type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            else if (binding.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER && slot.source != Source::InstanceData)
                slot.type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC;
            else
                slot.type = binding.type;
        }
    }
    // Covers gaps too: shaders that use only their own set 0 end up in bound set 1, so the count
    // is 2, and set 0 gets an empty layout from the sets[set] lookup below.
    const uint32_t setCount = sets.empty() ? 0 : sets.rbegin()->first + 1;
    pipeline.sets.resize(setCount);
    for (uint32_t set = 0; set < setCount; ++set)
    {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (const auto& [number, slot] : sets[set])
        {
            pipeline.sets[set].push_back(slot);
            bindings.push_back({number, slot.type, 1, slot.stages, nullptr});
            if (slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC ||
                slot.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC)
                ++pipeline.dynamicCount;
        }
        VkDescriptorSetLayoutCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = static_cast<uint32_t>(bindings.size());
        info.pBindings = bindings.data();
        VkDescriptorSetLayout layout = VK_NULL_HANDLE;
        Check(vkCreateDescriptorSetLayout(device, &info, nullptr, &layout), "vkCreateDescriptorSetLayout");
        pipeline.setLayouts.push_back(layout);
    }
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = static_cast<uint32_t>(pipeline.setLayouts.size());
    layoutInfo.pSetLayouts = pipeline.setLayouts.data();
    Check(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipeline.layout), "vkCreatePipelineLayout");

    std::vector<VkShaderModule> modules;
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    for (const Shader* shader : {&vertex, pixel})
    {
        if (!shader)
            continue;
        VkShaderModuleCreateInfo moduleInfo{};
        moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        moduleInfo.codeSize = shader->words.size() * sizeof(uint32_t);
        moduleInfo.pCode = shader->words.data();
        VkShaderModule module = VK_NULL_HANDLE;
        Check(vkCreateShaderModule(device, &moduleInfo, nullptr, &module), "vkCreateShaderModule");
        modules.push_back(module);
        VkPipelineShaderStageCreateInfo stage{};
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = shader->reflection.stage;
        stage.module = module;
        // Points into the Shader's own string, which therefore has to live until the pipeline has
        // been created.
        stage.pName = shader->reflection.entryPoint.c_str();
        stages.push_back(stage);
    }

    const VkVertexInputBindingDescription vertexBinding{0, sizeof(MeshVertex), VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> attributes;
    // One interleaved buffer at binding 0, with every attribute read as three floats. Only inputs
    // the shader declares are listed; the stride skips the rest of the vertex.
    for (const d3d12vk::SpirvInput& input : vertex.reflection.inputs)
        attributes.push_back(
            {input.location, 0, VK_FORMAT_R32G32B32_SFLOAT, SemanticOffset(input.semanticName)});
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &vertexBinding;
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    // Direct3D's clockwise front faces, seen through a viewport flipped to its y-down screen.
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    // The bias applies to the shadow kinds alone, and is left off entirely when both factors are
    // zero, whatever the clamp says.
    if (shadow && (frame.shadow.depthBias != 0 || frame.shadow.slopeScaledDepthBias != 0.0f))
    {
        raster.depthBiasEnable = VK_TRUE;
        raster.depthBiasConstantFactor = static_cast<float>(frame.shadow.depthBias);
        raster.depthBiasClamp = frame.shadow.depthBiasClamp;
        raster.depthBiasSlopeFactor = frame.shadow.slopeScaledDepthBias;
    }
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depthState{};
    depthState.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depthState.depthTestEnable = VK_TRUE;
    depthState.depthWriteEnable = VK_TRUE;
    // Goes with the clear value 1.0 in Draw: smaller depth is nearer, and an equal depth still
    // passes.
    depthState.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    depthState.maxDepthBounds = 1.0f;
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blendState{};
    blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    // Without colour attachments the shadow pipelines write depth only; the count here and in the
    // rendering info below must agree.
    blendState.attachmentCount = shadow ? 0 : 1;
    blendState.pAttachments = &blend;
    // Viewport and scissor are set while recording, since the shadow pass brings a viewport of its
    // own.
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;
    // Replaces a render pass object under dynamic rendering. These formats must match the
    // attachments Draw begins rendering with.
    VkPipelineRenderingCreateInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.colorAttachmentCount = shadow ? 0 : 1;
    rendering.pColorAttachmentFormats = &kColorFormat;
    rendering.depthAttachmentFormat = kDepthFormat;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.pNext = &rendering;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthState;
    info.pColorBlendState = &blendState;
    info.pDynamicState = &dynamic;
    info.layout = pipeline.layout;
    const VkResult result =
        vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline.pipeline);
    // The finished pipeline no longer needs the modules. They are destroyed before the result is
    // checked so that a failed creation does not leave them behind.
    for (VkShaderModule module : modules)
        vkDestroyShaderModule(device, module, nullptr);
    Check(result, "vkCreateGraphicsPipelines");
}

// Size of the block a descriptor shows to the shader, starting at its dynamic offset. The draw
// matters only for the visible list, which is why PrepareDraws may pass an empty one for the
// lights. Sources outside the ring give 0.
VkDeviceSize NativeFrame::State::RangeOf(Source source, const FrameDraw& draw) const
{
    switch (source)
    {
    case Source::PerPass:
        return sizeof(PerPassData);
    case Source::Matrices:
        return sizeof(MatricesCB);
    case Source::LightCounts:
        // Constant blocks are laid out in 16-byte rows, so a struct that ends inside a row is
        // widened: 12 bytes would become 16.
        return AlignUp(sizeof(LightProperties), 16);
    case Source::Fog:
        return AlignUp(sizeof(FogProperties), 16);
    case Source::PointLights:
        return std::max<size_t>(frame.pointLights.size(), 1) * sizeof(PointLight);
    case Source::SpotLights:
        return std::max<size_t>(frame.spotLights.size(), 1) * sizeof(SpotLight);
    case Source::DirectionalLights:
        return std::max<size_t>(frame.directionalLights.size(), 1) * sizeof(DirectionalLight);
    case Source::Material:
        return sizeof(MaterialProperties);
    case Source::VisibleIndex:
        // The group index is checked by at(), so a draw with an invalid group throws here at
        // start-up.
        return std::max<size_t>(frame.groups.at(draw.group).visible.size(), 1) * sizeof(InstanceIndex);
    default:
        return 0;
    }
}

// Runs once, after the pipelines, textures and targets exist. It sizes the descriptor pool and the
// ring from the draw lists, then gives each draw its own sets. They are never rewritten later,
// which would not be allowed while a frame using them is in flight; what changes per frame goes
// through the offsets.
void NativeFrame::State::PrepareDraws()
{
    const std::vector<FrameDraw>* lists[kPipelineKinds] = {&frame.shadowDraws, &frame.shadowInstancedDraws,
                                                           &frame.litDraws, &frame.litInstancedDraws};
    // Counts exactly what the allocation loop below takes: ten draws of a pipeline with two sets
    // need 20 sets, plus one descriptor of the given type per slot and draw.
    uint32_t setCount = 0;
    std::map<VkDescriptorType, uint32_t> typeCounts;
    for (uint32_t kind = 0; kind < kPipelineKinds; ++kind)
    {
        for (size_t i = 0; i < lists[kind]->size(); ++i)
        {
            setCount += static_cast<uint32_t>(pipelines[kind].sets.size());
            for (const auto& set : pipelines[kind].sets)
                for (const SetBinding& slot : set)
                    ++typeCounts[slot.type];
        }
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : typeCounts)
        sizes.push_back({type, count});
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Vulkan requires at least one set even if there is nothing to draw.
    poolInfo.maxSets = std::max(setCount, 1u);
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    Check(vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool), "vkCreateDescriptorPool");

    // The ring slice holds one frame's records: the shared ones, one matrix and material record per draw and
    // one visible list per group, each at the device's offset alignment.
    VkDeviceSize slice = 2 * sizeof(PerPassData) + 2 * 16 + 3 * alignment;
    slice += AlignUp(RangeOf(Source::PointLights, {}), alignment) +
             AlignUp(RangeOf(Source::SpotLights, {}), alignment) +
             AlignUp(RangeOf(Source::DirectionalLights, {}), alignment);
    // Instanced draws take no matrix record, and shadow draws no material record. A new record in
    // WriteRecords needs its share added here, or Push will throw.
    slice += (frame.shadowDraws.size() + frame.litDraws.size()) * AlignUp(sizeof(MatricesCB), alignment);
    slice += (frame.litDraws.size() + frame.litInstancedDraws.size()) *
             AlignUp(sizeof(MaterialProperties), alignment);
    for (const InstanceGroupRecords& group : frame.groups)
        slice += AlignUp(std::max<size_t>(group.visible.size(), 1) * sizeof(InstanceIndex), alignment);
    // Rounded so that the start of each slice is a valid dynamic offset as well.
    sliceSize = AlignUp(slice + 8 * alignment, alignment);
    ring = CreateBuffer(sliceSize * settings.framesInFlight,
                        VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);

    for (uint32_t kind = 0; kind < kPipelineKinds; ++kind)
    {
        const Pipeline& pipeline = pipelines[kind];
        for (const FrameDraw& draw : *lists[kind])
        {
            PreparedDraw prepared;
            prepared.draw = draw;
            prepared.offsets.resize(pipeline.dynamicCount);
            prepared.sets.resize(pipeline.setLayouts.size());
            VkDescriptorSetAllocateInfo allocate{};
            allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
            allocate.descriptorPool = descriptorPool;
            allocate.descriptorSetCount = static_cast<uint32_t>(pipeline.setLayouts.size());
            allocate.pSetLayouts = pipeline.setLayouts.data();
            if (!prepared.sets.empty())
                Check(vkAllocateDescriptorSets(device, &allocate, prepared.sets.data()),
                      "vkAllocateDescriptorSets");

            std::vector<VkDescriptorBufferInfo> bufferInfos;
            std::vector<VkDescriptorImageInfo> imageInfos;
            // The descriptor writes keep pointers into these two vectors, so they must not
            // reallocate before vkUpdateDescriptorSets. A draw may therefore have at most 64
            // buffer slots and 64 image slots.
            bufferInfos.reserve(64);
            imageInfos.reserve(64);
            std::vector<VkWriteDescriptorSet> writes;
            for (size_t set = 0; set < pipeline.sets.size(); ++set)
            {
                for (const SetBinding& slot : pipeline.sets[set])
                {
                    VkWriteDescriptorSet write{};
                    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
                    write.dstSet = prepared.sets[set];
                    write.dstBinding = slot.binding;
                    write.descriptorCount = 1;
                    write.descriptorType = slot.type;
                    if (slot.source == Source::Texture)
                    {
                        // Undoes the register shift: binding 38 is material texture 38 - 35 = 3. A
                        // draw without a material, marked by a negative index, has no texture in
                        // any slot.
                        const uint32_t textureSlot = slot.binding - kTextureBaseBinding;
                        const int32_t texture = draw.material >= 0
                                                    ? frame.materials[draw.material].textures[textureSlot]
                                                    : kNoTexture;
                        VkImageView view = defaultTexture.view;
                        // The shader gets the float copy, not the depth image itself, and only
                        // when shadows are enabled, because otherwise the copy has no view.
                        if (texture == kShadowMapTexture && frame.shadow.enabled)
                            view = shadowCopy.view;
                        else if (texture >= 0)
                            view = textures[texture].view;
                        imageInfos.push_back(
                            {VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
                        write.pImageInfo = &imageInfos.back();
                    }
                    else if (slot.source == Source::Sampler)
                    {
                        imageInfos.push_back({sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
                        write.pImageInfo = &imageInfos.back();
                    }
                    else if (slot.source == Source::InstanceData)
                    {
                        bufferInfos.push_back({instanceBuffers.at(draw.group).buffer, 0, VK_WHOLE_SIZE});
                        write.pBufferInfo = &bufferInfos.back();
                    }
                    else
                    {
                        // The base offset is 0, so the dynamic offset counts from the start of the
                        // ring, which is what Push returns.
                        bufferInfos.push_back({ring.buffer, 0, RangeOf(slot.source, draw)});
                        write.pBufferInfo = &bufferInfos.back();
                    }
                    writes.push_back(write);
                }
            }
            vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
            draws[kind].push_back(std::move(prepared));
        }
    }
}

// Appends one record to the current slice and returns its offset from the start of the ring. With
// alignment 256 and a slice starting at 4096, a first record of 300 bytes returns 4096 and moves
// sliceUsed to 512, so the next returns 4608.
uint32_t NativeFrame::State::Push(const void* data, size_t size)
{
    const VkDeviceSize at = sliceBase + sliceUsed;
    // Checked before copying, as overrunning would overwrite the next slice, which the GPU may be
    // reading.
    if (sliceUsed + size > sliceSize)
        throw std::runtime_error("the frame's records outgrow the ring slice");
    std::memcpy(ring.mapped + at, data, size);
    sliceUsed = AlignUp(sliceUsed + size, alignment);
    // Dynamic offsets are 32-bit in Vulkan, so the whole ring has to stay below 4 GiB.
    return static_cast<uint32_t>(at);
}

// The records our effects upload for this frame, computed as they compute them.
void NativeFrame::State::WriteRecords()
{
    // With three frames in flight, frame 7 writes slice 7 % 3 = 1. Draw calls this only after
    // waiting for that slot's fence, when the GPU has finished with the slice.
    sliceBase = (frameCount % settings.framesInFlight) * sliceSize;
    sliceUsed = 0;
    const Mat4 shadowTransform = frame.shadow.enabled ? frame.shadow.transform : Mat4::Identity();
    // Without shadows shadowPassOffset keeps its old value, which nothing reads because Draw then
    // skips the shadow pass.
    if (frame.shadow.enabled)
    {
        const PassSizes sizes{static_cast<float>(frame.shadow.width), static_cast<float>(frame.shadow.height),
                              0.0f, frame.shadow.farZ};
        const PerPassData shadowPass =
            MakePerPassData(frame.shadow.view, frame.shadow.projection, sizes, frame.timer, Mat4::Identity());
        shadowPassOffset = Push(&shadowPass, sizeof(shadowPass));
    }
    const PassSizes sizes{static_cast<float>(frame.width), static_cast<float>(frame.height), frame.nearZ,
                          frame.farZ};
    const PerPassData litPass =
        MakePerPassData(frame.view, frame.projection, sizes, frame.timer, shadowTransform);
    litPassOffset = Push(&litPass, sizeof(litPass));
    const LightProperties counts{static_cast<uint32_t>(frame.pointLights.size()),
                                 static_cast<uint32_t>(frame.spotLights.size()),
                                 static_cast<uint32_t>(frame.directionalLights.size())};
    lightCountsOffset = Push(&counts, sizeof(counts));
    FogProperties fog;
    fog.FogColor = frame.fogColor;
    fog.FogStart = frame.fogStart;
    fog.FogRange = frame.fogRange;
    fogOffset = Push(&fog, sizeof(fog));
    pointLightsOffset = PushRecords(frame.pointLights);
    spotLightsOffset = PushRecords(frame.spotLights);
    directionalLightsOffset = PushRecords(frame.directionalLights);
    // Rebuilt in group order every frame, so that the index is the group number. Draws of the same
    // group share one uploaded list.
    visibleOffsets.clear();
    for (const InstanceGroupRecords& group : frame.groups)
        visibleOffsets.push_back(PushRecords(group.visible));

    // Shadow casters are transformed with the light's view and projection, and need no shadow
    // lookup transform, hence the identity. Instanced shadow draws get no record of their own in
    // this method.
    for (PreparedDraw& prepared : draws[kShadowBasic])
    {
        const MatricesCB matrices =
            MakeMatricesCB(prepared.draw.model, frame.shadow.view, frame.shadow.projection, Mat4::Identity());
        prepared.matricesOffset = Push(&matrices, sizeof(matrices));
    }
    // The material index is used unchecked here and in the loop below, so every lit draw must name
    // a valid material, unlike in PrepareDraws where a negative one is handled.
    for (PreparedDraw& prepared : draws[kLit])
    {
        const MatricesCB matrices =
            MakeMatricesCB(prepared.draw.model, frame.view, frame.projection, shadowTransform);
        prepared.matricesOffset = Push(&matrices, sizeof(matrices));
        prepared.materialOffset =
            Push(&frame.materials[prepared.draw.material].properties, sizeof(MaterialProperties));
    }
    for (PreparedDraw& prepared : draws[kLitInstanced])
    {
        prepared.materialOffset =
            Push(&frame.materials[prepared.draw.material].properties, sizeof(MaterialProperties));
    }
}

// Counterpart of RangeOf: that gives the size of a source's record, this gives where the current
// frame put it. It is valid only after WriteRecords has run for the frame. The flag picks which of
// the two pass records an instanced draw sees.
uint32_t NativeFrame::State::OffsetOf(Source source, const PreparedDraw& draw, bool shadowPass) const
{
    switch (source)
    {
    case Source::PerPass:
        return shadowPass ? shadowPassOffset : litPassOffset;
    case Source::Matrices:
        return draw.matricesOffset;
    case Source::LightCounts:
        return lightCountsOffset;
    case Source::Fog:
        return fogOffset;
    case Source::PointLights:
        return pointLightsOffset;
    case Source::SpotLights:
        return spotLightsOffset;
    case Source::DirectionalLights:
        return directionalLightsOffset;
    case Source::Material:
        return draw.materialOffset;
    case Source::VisibleIndex:
        return visibleOffsets.at(draw.draw.group);
    default:
        return 0;
    }
}

// Records all draws of one kind; has to be called between begin and end of rendering, with
// viewport and scissor set. The draws are not const because their offsets are refilled here.
void NativeFrame::State::RecordDraws(VkCommandBuffer commandBuffer, PipelineKind kind, bool shadowPass)
{
    const Pipeline& pipeline = pipelines[kind];
    if (draws[kind].empty())
        return;
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
    for (PreparedDraw& prepared : draws[kind])
    {
        // Runs over sets and bindings in the same order as CreatePipeline counted them, so it ends
        // exactly at the size of offsets. Visiting them in another order would hand descriptors
        // each other's records.
        size_t next = 0;
        for (const auto& set : pipeline.sets)
        {
            for (const SetBinding& slot : set)
            {
                if (slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC ||
                    slot.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC)
                    prepared.offsets[next++] = OffsetOf(slot.source, prepared, shadowPass);
            }
        }
        // The offsets are copied into the command buffer, so refilling them for the next frame
        // does not disturb this one.
        if (!prepared.sets.empty())
            vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, 0,
                                    static_cast<uint32_t>(prepared.sets.size()), prepared.sets.data(),
                                    static_cast<uint32_t>(prepared.offsets.size()), prepared.offsets.data());
        const uint32_t mesh = prepared.draw.mesh;
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertexBuffers[mesh].buffer, &zero);
        // Indexed if the mesh has indices, otherwise plain vertices; a mesh with neither is bound
        // but draws nothing.
        if (indexCounts[mesh] > 0)
        {
            vkCmdBindIndexBuffer(commandBuffer, indexBuffers[mesh].buffer, 0, VK_INDEX_TYPE_UINT32);
            vkCmdDrawIndexed(commandBuffer, indexCounts[mesh], prepared.draw.instances, 0, 0, 0);
        }
        else if (vertexCounts[mesh] > 0)
        {
            vkCmdDraw(commandBuffer, vertexCounts[mesh], prepared.draw.instances, 0, 0);
        }
    }
}

// Everything is set up here, and any step may throw. The state member is complete by then, so its
// destructor releases what was already created.
NativeFrame::NativeFrame(const FrameDescription& frame, const Settings& settings)
    : state(std::make_unique<State>())
{
    State& s = *state;
    s.frame = frame;
    s.settings = settings;
    // The count divides frameCount and sizes the ring, so zero is raised to one.
    s.settings.framesInFlight = std::max(settings.framesInFlight, 1u);

    const Shader basicShadow = LoadShader(settings.shaderFolder / "BasicShadow_VS.cso");
    const Shader basic = LoadShader(settings.shaderFolder / "Basic_VS.cso");
    const Shader lighting = LoadShader(settings.shaderFolder / "Lighting_PS.cso");
    const Shader instanced = LoadShader(settings.shaderFolder / "BaseInstanced_VS.cso");
    const Shader instancedPixel = LoadShader(settings.shaderFolder / "BaseInstanced_PS.cso");
    // One device serves all pipelines, so a single shader using draw parameters is enough to need
    // the feature.
    s.CreateDevice(basicShadow.drawParameters || basic.drawParameters || lighting.drawParameters ||
                   instanced.drawParameters || instancedPixel.drawParameters);
    NativeAssets assets;
    s.UploadMeshes(assets);
    s.UploadTextures();
    s.CreateTargets();
    s.CreateSampler();
    s.CreatePipeline(kShadowBasic, basicShadow, nullptr);
    // The same vertex shader serves both instanced kinds; for shadows it just reads the shadow
    // pass record and has no pixel shader behind it.
    s.CreatePipeline(kShadowInstanced, instanced, nullptr);
    s.CreatePipeline(kLit, basic, &lighting);
    s.CreatePipeline(kLitInstanced, instanced, &instancedPixel);
    // Last, because it writes views, sampler and buffers from the steps above into descriptor sets
    // allocated from the pipelines' layouts.
    s.PrepareDraws();
}

// Defined here because destroying the unique_ptr needs the complete State type.
NativeFrame::~NativeFrame() = default;

// Records and submits one frame without waiting for it to finish. It blocks only if the slot's
// previous frame, framesInFlight frames ago, is still running.
void NativeFrame::Draw()
{
    State& s = *state;
    const uint32_t slot = static_cast<uint32_t>(s.frameCount % s.settings.framesInFlight);
    // After this wait the slot's command buffer and ring slice are free again; both are rewritten
    // below, so the wait has to come first.
    Check(vkWaitForFences(s.device, 1, &s.fences[slot], VK_TRUE, UINT64_MAX), "vkWaitForFences");
    Check(vkResetFences(s.device, 1, &s.fences[slot]), "vkResetFences");
    s.WriteRecords();

    VkCommandBuffer commandBuffer = s.commandBuffers[slot];
    Check(vkResetCommandBuffer(commandBuffer, 0), "vkResetCommandBuffer");
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    Check(vkBeginCommandBuffer(commandBuffer, &begin), "vkBeginCommandBuffer");

    auto barrier = [&](const GpuImage& image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to,
                       VkPipelineStageFlags fromStages, VkAccessFlags fromAccess,
                       VkPipelineStageFlags toStages, VkAccessFlags toAccess)
    {
        VkImageMemoryBarrier imageBarrier{};
        imageBarrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        imageBarrier.srcAccessMask = fromAccess;
        imageBarrier.dstAccessMask = toAccess;
        imageBarrier.oldLayout = from;
        imageBarrier.newLayout = to;
        imageBarrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        imageBarrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        imageBarrier.image = image.image;
        imageBarrier.subresourceRange = {aspect, 0, 1, 0, 1};
        vkCmdPipelineBarrier(commandBuffer, fromStages, toStages, 0, 0, nullptr, 0, nullptr, 1,
                             &imageBarrier);
    };
    constexpr VkPipelineStageFlags kDepthStages =
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    constexpr VkAccessFlags kDepthAccess =
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // A viewport flipped to Direct3D's y-down screen, as the layer sets it.
    auto setViewport = [&](const std::array<float, 6>& d3d, uint32_t width, uint32_t height)
    {
        const VkViewport viewport{d3d[0], d3d[1] + d3d[3], d3d[2], -d3d[3], d3d[4], d3d[5]};
        vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
        const VkRect2D scissor{{0, 0}, {width, height}};
        vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
    };

    const FrameDescription& frame = s.frame;
    if (frame.shadow.enabled)
    {
        // Waits for the previous frame's copy out of the shadow map before depth is written again.
        // The source access is 0 because that copy only read, so there is nothing to make visible.
        barrier(s.shadowMap, VK_IMAGE_ASPECT_DEPTH_BIT,
                s.PreviousLayout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL),
                VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, kDepthStages,
                kDepthAccess);
        VkRenderingAttachmentInfo depthAttachment{};
        depthAttachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        depthAttachment.imageView = s.shadowMap.view;
        depthAttachment.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // Farthest depth, so any caster within range passes the test.
        depthAttachment.clearValue.depthStencil = {1.0f, 0};
        VkRenderingInfo rendering{};
        rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
        rendering.renderArea = {{0, 0}, {s.shadowMap.width, s.shadowMap.height}};
        rendering.layerCount = 1;
        rendering.pDepthAttachment = &depthAttachment;
        vkCmdBeginRendering(commandBuffer, &rendering);
        setViewport(frame.shadow.viewport, s.shadowMap.width, s.shadowMap.height);
        s.RecordDraws(commandBuffer, kShadowBasic, true);
        s.RecordDraws(commandBuffer, kShadowInstanced, true);
        vkCmdEndRendering(commandBuffer);
        // Makes the finished depth available to the copy, and leaves the map in the layout
        // PreviousLayout names for the next frame.
        barrier(s.shadowMap, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kDepthStages,
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_ACCESS_TRANSFER_READ_BIT);
        // Same pattern as above: the previous frame's fragment shaders must be done reading the
        // copy before it is overwritten.
        barrier(s.shadowCopy, VK_IMAGE_ASPECT_COLOR_BIT,
                s.PreviousLayout(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
        // Row length and image height of 0 mean tightly packed texels. The same region describes
        // both copies; only the aspect differs between the depth source and the colour
        // destination.
        VkBufferImageCopy texels{};
        texels.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        texels.imageExtent = {s.shadowMap.width, s.shadowMap.height, 1};
        vkCmdCopyImageToBuffer(commandBuffer, s.shadowMap.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               s.shadowTexels.buffer, 1, &texels);
        // Without this barrier the second copy could read the buffer before the first has written
        // it.
        VkBufferMemoryBarrier written{};
        written.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        written.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        written.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        written.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        written.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        written.buffer = s.shadowTexels.buffer;
        written.size = VK_WHOLE_SIZE;
        vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                             0, nullptr, 1, &written, 0, nullptr);
        texels.imageSubresource.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        vkCmdCopyBufferToImage(commandBuffer, s.shadowTexels.buffer, s.shadowCopy.image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &texels);
        // Lets the lit pass's fragment shaders read the new texels, in the layout written into the
        // descriptors by PrepareDraws.
        barrier(s.shadowCopy, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                VK_ACCESS_SHADER_READ_BIT);
    }

    // The old layout comes from colorLayout, since a ReadBack between two frames leaves the image
    // as a transfer source. That is also why the transfer stage is among those waited for.
    barrier(s.color, VK_IMAGE_ASPECT_COLOR_BIT, s.colorLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    // Depth is cleared on load, yet the barrier is needed: all frames share this image, and the
    // previous frame's depth writes must finish first.
    barrier(s.depth, VK_IMAGE_ASPECT_DEPTH_BIT, s.PreviousLayout(VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL),
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, kDepthStages,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, kDepthStages, kDepthAccess);
    VkRenderingAttachmentInfo colorAttachment{};
    colorAttachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    colorAttachment.imageView = s.color.view;
    colorAttachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    colorAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colorAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // The clear colour holds four floats, so the background must not have more elements than that.
    std::copy(frame.background.begin(), frame.background.end(), colorAttachment.clearValue.color.float32);
    VkRenderingAttachmentInfo depthAttachment{};
    depthAttachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    depthAttachment.imageView = s.depth.view;
    depthAttachment.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    depthAttachment.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    rendering.renderArea = {{0, 0}, {frame.width, frame.height}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &colorAttachment;
    rendering.pDepthAttachment = &depthAttachment;
    vkCmdBeginRendering(commandBuffer, &rendering);
    // The lit pass covers the full target with depth 0 to 1, in contrast to the shadow pass, whose
    // viewport comes from the description.
    setViewport({0.0f, 0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height), 0.0f, 1.0f},
                frame.width, frame.height);
    s.RecordDraws(commandBuffer, kLit, false);
    s.RecordDraws(commandBuffer, kLitInstanced, false);
    vkCmdEndRendering(commandBuffer);
    Check(vkEndCommandBuffer(commandBuffer), "vkEndCommandBuffer");
    // Keeps the tracked layout in step with the commands just recorded; the next Draw or ReadBack
    // starts from it.
    s.colorLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;

    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    // The fence signals when this frame is complete, which is what the next use of the slot waits
    // for.
    Check(vkQueueSubmit(s.queue, 1, &submit, s.fences[slot]), "vkQueueSubmit");
    // Advanced only after a successful submission, as the slot, the ring slice and PreviousLayout
    // all derive from it.
    ++s.frameCount;
}

// Waits for every submitted frame, so that a time measured up to its return includes the GPU's
// work.
void NativeFrame::Finish()
{
    Check(vkQueueWaitIdle(state->queue), "vkQueueWaitIdle");
}

// Returns the colour target as tightly packed rows, four bytes per pixel in R, G, B, A order. It
// stalls the queue twice and allocates a temporary buffer, so it does not belong inside a timed
// loop.
std::vector<uint8_t> NativeFrame::ReadBack()
{
    State& s = *state;
    Finish();
    // Widened before multiplying to stay in 64 bits; 1280x720 gives 3,686,400 bytes.
    const VkDeviceSize bytes = static_cast<VkDeviceSize>(s.frame.width) * s.frame.height * 4;
    GpuBuffer target = s.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    VkCommandBuffer commandBuffer = s.BeginOneTime();
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    // Names the layout the image is really in, so its contents survive the transition. On a second
    // call without a Draw between them it is already the transfer source layout.
    barrier.oldLayout = s.colorLayout;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = s.color.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {s.frame.width, s.frame.height, 1};
    vkCmdCopyImageToBuffer(commandBuffer, s.color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.buffer,
                           1, &copy);
    s.EndOneTime(commandBuffer);
    // Tells the next Draw where to transition from.
    s.colorLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    // Copied out first, because destroying the buffer also ends its mapping.
    std::vector<uint8_t> pixels(target.mapped, target.mapped + bytes);
    s.DestroyBuffer(target);
    return pixels;
}

// Stays 0 when validation is off, as no messenger exists then to count anything.
uint64_t NativeFrame::GetValidationMessages() const
{
    return state->validationMessages.load();
}

// The reference stays valid as long as this NativeFrame does.
const std::string& NativeFrame::GetDeviceName() const
{
    return state->deviceName;
}
