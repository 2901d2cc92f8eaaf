/*
 * Draws a set number of indexed quads per frame into a 64x64 offscreen color and depth target with
 * plain Vulkan calls. Make builds each long-lived object once into State, and RecordAndSubmit then
 * re-records the one command buffer from those objects and submits it. The command pool and the
 * mapped constants are reused in place by each frame, so Wait has to run between one
 * RecordAndSubmit and the next. The destructor also cleans up after a Make that stopped halfway,
 * relying on handles that start out null.
 */
#include "VulkanBaseline.h"

#include "platform/d3d12vk/SpirvReflection.h"

#include <vulkan/vulkan.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Width and height of both render targets, and also of the render area, viewport and scissor,
// which have to stay within the targets.
constexpr std::uint32_t kSize = 64;
// Each pair fills two neighboring entries of State::textures, so 8 pairs make 16 images.
constexpr std::uint32_t kTexturePairs = 8;

// Plain handles with no destructor: copies share the same Vulkan objects, and State::Destroy has
// to be called exactly once for each buffer made.
struct Buffer
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Stays mapped from MakeBuffer until the memory is freed, so the constants can be rewritten
    // each frame without mapping again.
    void* mapped = nullptr;
};

// Like Buffer, a bare set of handles released by State::Destroy. The view covers the single mip
// level and layer the image has.
struct Image
{
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};

// A file that cannot be opened gives an empty vector instead of an error, so the caller has to
// check the contents, as Make does for both shaders.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

} // namespace

// Everything Make creates, kept out of the header so that its users need no Vulkan headers.
// Handles default to null, which is how the destructor can run on a partly filled State.
struct VulkanBaseline::State
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkPhysicalDeviceMemoryProperties memory{};
    // Distance in bytes between the constants of two neighboring draws. Make replaces the default
    // with the device's own limit before any buffer is sized from it.
    VkDeviceSize uniformAlignment = 256;
    // Fetched from the device in Make, because the push descriptor call comes from an extension.
    PFN_vkCmdPushDescriptorSetKHR pushDescriptors = nullptr;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    Image color, depth;
    // Color images sit at even indices and depth images at odd ones. The barriers in Make and the
    // pair lookup in RecordAndSubmit both rely on this order.
    std::vector<Image> textures;
    Buffer vertices, indices, transforms, constants, palette;
    VkSampler pointSampler = VK_NULL_HANDLE, compareSampler = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    std::uint32_t draws = 0;
    std::uint32_t frame = 0;

    // Picks the lowest memory type that the resource allows and that has all the requested flags.
    // With bits 0b1010, only types 1 and 3 are considered. Flags of 0 accept the first allowed
    // type.
    std::uint32_t MemoryType(std::uint32_t bits, VkMemoryPropertyFlags flags) const
    {
        for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
        {
            if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags)
            {
                return i;
            }
        }
        return 0;
    }

    // Creates a buffer with its own memory allocation and leaves it mapped. Without data the
    // contents stay uninitialized, as for the constants, which RecordAndSubmit fills. With data,
    // it must point to at least `bytes` bytes.
    Buffer MakeBuffer(VkDeviceSize bytes, VkBufferUsageFlags usage, const void* data = nullptr)
    {
        Buffer out;
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = bytes;
        info.usage = usage;
        vkCreateBuffer(device, &info, nullptr, &out.buffer);
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(device, out.buffer, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        // Coherent memory makes host writes visible to the device without a flush, which the
        // per-draw memcpy in RecordAndSubmit depends on. Vulkan guarantees buffers a type with
        // both flags.
        allocate.memoryTypeIndex =
            MemoryType(requirements.memoryTypeBits,
                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkAllocateMemory(device, &allocate, nullptr, &out.memory);
        vkBindBufferMemory(device, out.buffer, out.memory, 0);
        // The whole allocation is mapped, which may be larger than the buffer because
        // requirements.size can be rounded up.
        vkMapMemory(device, out.memory, 0, VK_WHOLE_SIZE, 0, &out.mapped);
        if (data)
        {
            std::memcpy(out.mapped, data, bytes);
        }
        return out;
    }

    // Makes a square image with one mip level and its view. Fields left at zero mean optimal
    // tiling and an undefined initial layout, so a barrier must move the image to a real layout
    // before its first use. The aspect has to suit the format: depth for D32, color for RGBA8.
    Image MakeImage(VkFormat format, std::uint32_t width, VkImageUsageFlags usage, VkImageAspectFlags aspect)
    {
        Image out;
        VkImageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {width, width, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.usage = usage;
        vkCreateImage(device, &info, nullptr, &out.image);
        VkMemoryRequirements requirements;
        vkGetImageMemoryRequirements(device, out.image, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        // No property flags are asked for, since the host never maps these images.
        allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, 0);
        vkAllocateMemory(device, &allocate, nullptr, &out.memory);
        vkBindImageMemory(device, out.image, out.memory, 0);
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = out.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {aspect, 0, 1, 0, 1};
        vkCreateImageView(device, &view, nullptr, &out.view);
        return out;
    }

    // Builds a module from the words StripHlslDecorations returns, while the reflection in Make
    // reads the unmodified file bytes. The caller destroys the module once the pipeline has been
    // created.
    VkShaderModule MakeModule(const std::vector<std::uint8_t>& code)
    {
        const std::vector<std::uint32_t> words = d3d12vk::StripHlslDecorations(code.data(), code.size());
        VkShaderModuleCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        // Vulkan wants the size in bytes, while the vector counts 32-bit words: 100 words give
        // 400.
        info.codeSize = words.size() * 4;
        info.pCode = words.data();
        VkShaderModule module = VK_NULL_HANDLE;
        vkCreateShaderModule(device, &info, nullptr, &module);
        return module;
    }

    // Null handles are ignored by Vulkan, so a buffer that was never made can be passed too.
    // Freeing the memory also ends its mapping.
    void Destroy(Buffer& buffer)
    {
        vkDestroyBuffer(device, buffer.buffer, nullptr);
        vkFreeMemory(device, buffer.memory, nullptr);
    }

    // The view goes before the image it refers to, and the memory last, once nothing is bound to
    // it.
    void Destroy(Image& image)
    {
        vkDestroyImageView(device, image.view, nullptr);
        vkDestroyImage(device, image.image, nullptr);
        vkFreeMemory(device, image.memory, nullptr);
    }
};

// Works strictly in dependency order: instance, device, command buffer, resources, layouts,
// pipeline, then one submission that prepares the textures. Each early return drops `baseline`,
// whose destructor releases whatever exists by then.
std::unique_ptr<VulkanBaseline> VulkanBaseline::Make(const std::string& shaderDir,
                                                     std::uint32_t drawsPerFrame, std::string& error)
{
    std::unique_ptr<VulkanBaseline> baseline(new VulkanBaseline);
    // Has to come before the first early return, because the destructor dereferences the state
    // without a check.
    baseline->state = std::make_unique<State>();
    State& s = *baseline->state;
    s.draws = drawsPerFrame;

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pApplicationInfo = &application;
    if (vkCreateInstance(&instanceInfo, nullptr, &s.instance) != VK_SUCCESS)
    {
        error = "no Vulkan instance";
        return nullptr;
    }
    // Asks for one device only, so the first one listed is used. With several present the call
    // returns VK_INCOMPLETE, which is positive, and the test for negative results lets that
    // through.
    std::uint32_t count = 1;
    if (vkEnumeratePhysicalDevices(s.instance, &count, &s.physical) < 0 || count == 0)
    {
        error = "no Vulkan device";
        return nullptr;
    }
    vkGetPhysicalDeviceMemoryProperties(s.physical, &s.memory);
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(s.physical, &properties);
    // Uniform buffer offsets must be multiples of this limit. A device reporting 64 places the
    // constants of draw 3 at byte 192.
    s.uniformAlignment = properties.limits.minUniformBufferOffsetAlignment;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = 0;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features features13{};
    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    // Needed for vkCmdBeginRendering, which lets the frame do without render pass and framebuffer
    // objects.
    features13.dynamicRendering = VK_TRUE;
    // Needed for vkCmdPipelineBarrier2 and its barrier structures.
    features13.synchronization2 = VK_TRUE;
    const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.pNext = &features13;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = extensions;
    // There is no separate query for the extension or the two features: device creation fails if
    // one of them is absent, and that failure is the check.
    if (vkCreateDevice(s.physical, &deviceInfo, nullptr, &s.device) != VK_SUCCESS)
    {
        error = "the device has no push descriptors";
        return nullptr;
    }
    vkGetDeviceQueue(s.device, 0, 0, &s.queue);
    s.pushDescriptors = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(s.device, "vkCmdPushDescriptorSetKHR"));

    VkCommandPoolCreateInfo poolInfo{};
    // No flags are set, so the command buffer cannot be reset by itself. RecordAndSubmit resets
    // the whole pool instead.
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    vkCreateCommandPool(s.device, &poolInfo, nullptr, &s.pool);
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = s.pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    vkAllocateCommandBuffers(s.device, &allocate, &s.commands);

    s.color = s.MakeImage(VK_FORMAT_R8G8B8A8_UNORM, kSize, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                          VK_IMAGE_ASPECT_COLOR_BIT);
    s.depth = s.MakeImage(VK_FORMAT_D32_SFLOAT, kSize, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                          VK_IMAGE_ASPECT_DEPTH_BIT);
    // Color first, then depth, each 2x2, so pair n lies at indices 2n and 2n + 1.
    for (std::uint32_t i = 0; i < kTexturePairs; ++i)
    {
        s.textures.push_back(
            s.MakeImage(VK_FORMAT_R8G8B8A8_UNORM, 2, VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_COLOR_BIT));
        s.textures.push_back(
            s.MakeImage(VK_FORMAT_D32_SFLOAT, 2, VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_DEPTH_BIT));
    }
    // Four vertices of five floats: a position of three, then two texture coordinates. The corners
    // run clockwise with y pointing up, starting at (0, 1), which matches the front face set in
    // the pipeline.
    const float quad[] = {0, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, 0, 0.5f, 1, 1, 0, 0, 0.5f, 0, 1};
    const std::uint16_t quadIndices[] = {0, 1, 2, 0, 2, 3};
    s.vertices = s.MakeBuffer(sizeof(quad), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, quad);
    s.indices = s.MakeBuffer(sizeof(quadIndices), VK_BUFFER_USAGE_INDEX_BUFFER_BIT, quadIndices);
    // Each draw owns 64 floats, or 256 bytes. That is the largest offset alignment Vulkan lets a
    // device demand for uniform buffers, so the fixed stride suits every device.
    std::vector<float> transforms(static_cast<std::size_t>(drawsPerFrame) * 64, 0.0f);
    for (std::uint32_t i = 0; i < drawsPerFrame; ++i)
    {
        // Only the first four floats of a block are set, the rest stay zero. The third grows by
        // 0.002 per draw and starts over after 900: draw 0 gets -1.0, draw 450 gets -0.1 and draw
        // 900 gets -1.0 again.
        const float tiny[4] = {0.01f, 0.01f, -1.0f + 0.002f * (i % 900), 0.0f};
        std::memcpy(&transforms[i * 64], tiny, sizeof(tiny));
    }
    s.transforms = s.MakeBuffer(transforms.size() * 4, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, transforms.data());
    // One aligned slot per draw, written anew in each frame, unlike the transforms, which are
    // filled here once.
    s.constants = s.MakeBuffer(static_cast<VkDeviceSize>(drawsPerFrame) * s.uniformAlignment,
                               VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    const float paletteData[8] = {1, 1, 1, 1, 0, 0, 0.6f, 0};
    s.palette = s.MakeBuffer(sizeof(paletteData), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, paletteData);

    VkSamplerCreateInfo samplerInfo{};
    // The filters stay at zero, which is VK_FILTER_NEAREST.
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW =
        VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    vkCreateSampler(s.device, &samplerInfo, nullptr, &s.pointSampler);
    // The same description is reused, so the second sampler differs only in comparing the fetched
    // depth with a reference value.
    samplerInfo.compareEnable = VK_TRUE;
    samplerInfo.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    vkCreateSampler(s.device, &samplerInfo, nullptr, &s.compareSampler);

    // These numbers have to agree with the bindings in the shaders and with `targets` in
    // RecordAndSubmit. Entries 64 and 65 carry immutable samplers, so both samplers must exist
    // before the layout is created and stay alive as long as it is in use.
    const VkDescriptorSetLayoutBinding bindings[] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {32, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {33, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {34, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {64, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, &s.pointSampler},
        {65, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, &s.compareSampler},
    };
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    // Descriptors for this set are written straight into the command buffer, so no descriptor pool
    // or set is allocated anywhere. A layout with this flag cannot be used to allocate ordinary
    // sets.
    setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    setInfo.bindingCount = static_cast<std::uint32_t>(std::size(bindings));
    setInfo.pBindings = bindings;
    vkCreateDescriptorSetLayout(s.device, &setInfo, nullptr, &s.setLayout);
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &s.setLayout;
    vkCreatePipelineLayout(s.device, &layoutInfo, nullptr, &s.layout);

    const std::vector<std::uint8_t> vertexCode = ReadFile(shaderDir + "/Quad_VS.cso");
    const std::vector<std::uint8_t> pixelCode = ReadFile(shaderDir + "/Quad_PS.cso");
    d3d12vk::SpirvReflection reflection;
    // An unreadable vertex shader shows up here as code that cannot be reflected. The pixel shader
    // is not reflected, so only its size is checked: a SPIR-V header alone takes five words, or 20
    // bytes.
    if (!d3d12vk::ReflectSpirv(vertexCode.data(), vertexCode.size(), reflection, error) ||
        pixelCode.size() < 20)
    {
        error = "the test shaders are missing: " + error;
        return nullptr;
    }
    std::vector<VkVertexInputAttributeDescription> attributes;
    // Locations come from the vertex shader itself, so they need not be hard-coded. POSITION reads
    // three floats at offset 0, and any other input reads two floats at offset 12, right behind
    // the position.
    for (const d3d12vk::SpirvInput& input : reflection.inputs)
    {
        const bool position = input.semanticName == "POSITION";
        attributes.push_back({input.location, 0,
                              position ? VK_FORMAT_R32G32B32_SFLOAT : VK_FORMAT_R32G32_SFLOAT,
                              position ? 0u : 12u});
    }
    const VkShaderModule vertexModule = s.MakeModule(vertexCode);
    const VkShaderModule pixelModule = s.MakeModule(pixelCode);
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertexModule;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = pixelModule;
    stages[1].pName = "main";
    // The stride of 20 bytes is the five floats of one `quad` vertex, 12 for the position and 8
    // for the coordinates. It has to change along with that array.
    const VkVertexInputBindingDescription binding{0, 20, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // The counts are still required although the rectangles themselves are dynamic and set while
    // recording.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    // Back faces are dropped, so the quad is visible only while its clockwise order survives the
    // viewport. The negative viewport height in RecordAndSubmit is part of that.
    raster.cullMode = VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depthState{};
    depthState.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depthState.depthTestEnable = VK_TRUE;
    depthState.depthWriteEnable = VK_TRUE;
    // A fragment at the same depth as the stored one is rejected, so with overlapping quads of
    // equal depth the first drawn wins.
    depthState.depthCompareOp = VK_COMPARE_OP_LESS;
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo colorBlend{};
    colorBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colorBlend.attachmentCount = 1;
    colorBlend.pAttachments = &blend;
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;
    const VkFormat colorFormat = VK_FORMAT_R8G8B8A8_UNORM;
    // Takes the place of a render pass when rendering is dynamic. The formats must match those of
    // s.color and s.depth, the attachments RecordAndSubmit binds.
    VkPipelineRenderingCreateInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &colorFormat;
    rendering.depthAttachmentFormat = VK_FORMAT_D32_SFLOAT;
    VkGraphicsPipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    pipelineInfo.pNext = &rendering;
    pipelineInfo.stageCount = 2;
    pipelineInfo.pStages = stages;
    pipelineInfo.pVertexInputState = &vertexInput;
    pipelineInfo.pInputAssemblyState = &assembly;
    pipelineInfo.pViewportState = &viewport;
    pipelineInfo.pRasterizationState = &raster;
    pipelineInfo.pMultisampleState = &multisample;
    pipelineInfo.pDepthStencilState = &depthState;
    pipelineInfo.pColorBlendState = &colorBlend;
    pipelineInfo.pDynamicState = &dynamic;
    pipelineInfo.layout = s.layout;
    const VkResult created =
        vkCreateGraphicsPipelines(s.device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &s.pipeline);
    // The pipeline no longer needs the modules once the call has returned. Destroying them before
    // the result is checked covers the failure path too.
    vkDestroyShaderModule(s.device, vertexModule, nullptr);
    vkDestroyShaderModule(s.device, pixelModule, nullptr);
    if (created != VK_SUCCESS)
    {
        error = "the baseline pipeline could not be made";
        return nullptr;
    }

    // The sampled images live in GENERAL from here on.
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    vkBeginCommandBuffer(s.commands, &begin);
    std::vector<VkImageMemoryBarrier2> barriers;
    for (std::size_t i = 0; i < s.textures.size(); ++i)
    {
        // The old layout is left at zero, VK_IMAGE_LAYOUT_UNDEFINED, which is what MakeImage
        // created the images with. There is no earlier work to wait for, so the source masks stay
        // empty.
        VkImageMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_SHADER_READ_BIT;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = s.textures[i].image;
        // The aspect must match the format, and odd entries are the depth images. Index 5, for
        // example, is the depth half of pair 2.
        barrier.subresourceRange = {i % 2 ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0,
                                    1};
        barriers.push_back(barrier);
    }
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = static_cast<std::uint32_t>(barriers.size());
    dependency.pImageMemoryBarriers = barriers.data();
    vkCmdPipelineBarrier2(s.commands, &dependency);
    vkEndCommandBuffer(s.commands);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &s.commands;
    vkQueueSubmit(s.queue, 1, &submit, VK_NULL_HANDLE);
    // The command buffer must not be pending when the first RecordAndSubmit resets its pool, so
    // Make returns only after the transitions have finished.
    vkQueueWaitIdle(s.queue);
    return baseline;
}

// Releases children before their parents: device objects, then the device, then the instance. It
// also runs for a baseline that Make gave up on, where later handles are still null and Vulkan
// ignores them.
VulkanBaseline::~VulkanBaseline()
{
    State& s = *state;
    if (s.device != VK_NULL_HANDLE)
    {
        // The last submitted frame may still be using these objects if Wait was not called after
        // it.
        vkDeviceWaitIdle(s.device);
        vkDestroyPipeline(s.device, s.pipeline, nullptr);
        vkDestroyPipelineLayout(s.device, s.layout, nullptr);
        vkDestroyDescriptorSetLayout(s.device, s.setLayout, nullptr);
        vkDestroySampler(s.device, s.pointSampler, nullptr);
        vkDestroySampler(s.device, s.compareSampler, nullptr);
        for (Buffer* buffer : {&s.vertices, &s.indices, &s.transforms, &s.constants, &s.palette})
        {
            s.Destroy(*buffer);
        }
        for (Image& image : s.textures)
        {
            s.Destroy(image);
        }
        s.Destroy(s.color);
        s.Destroy(s.depth);
        // Frees the command buffer along with the pool.
        vkDestroyCommandPool(s.device, s.pool, nullptr);
        vkDestroyDevice(s.device, nullptr);
    }
    if (s.instance != VK_NULL_HANDLE)
    {
        vkDestroyInstance(s.instance, nullptr);
    }
}

// Records every draw from scratch and returns right after submission, without waiting for the
// device. The previous frame must have finished, since its commands and constants are overwritten
// here.
void VulkanBaseline::RecordAndSubmit()
{
    State& s = *state;
    // Returns the command buffer to its initial state so that it can begin again. Vulkan forbids
    // this while the buffer is still executing.
    vkResetCommandPool(s.device, s.pool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(s.commands, &begin);

    // The old layout stays UNDEFINED, which discards the previous contents. Both targets are
    // cleared below, so nothing is lost, and the first frame needs no special case.
    VkImageMemoryBarrier2 barriers[2]{};
    for (int i = 0; i < 2; ++i)
    {
        barriers[i].sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        barriers[i].srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barriers[i].dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barriers[i].dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
        barriers[i].srcQueueFamilyIndex = barriers[i].dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    }
    barriers[0].newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    barriers[0].image = s.color.image;
    barriers[0].subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    barriers[1].newLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    barriers[1].image = s.depth.image;
    barriers[1].subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = 2;
    dependency.pImageMemoryBarriers = barriers;
    vkCmdPipelineBarrier2(s.commands, &dependency);

    VkRenderingAttachmentInfo color{};
    color.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    color.imageView = s.color.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Copies the load and store operations as well, so depth is cleared and stored just like
    // color. Only the view, layout and clear value differ.
    VkRenderingAttachmentInfo depth = color;
    depth.imageView = s.depth.view;
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    // The far end of the depth range, so that with the LESS test any nearer fragment passes on an
    // untouched pixel. The color clear value stays at zero.
    depth.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    rendering.renderArea = {{0, 0}, {kSize, kSize}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    rendering.pDepthAttachment = &depth;
    vkCmdBeginRendering(s.commands, &rendering);
    vkCmdBindPipeline(s.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline);
    // Starts at the bottom edge with a negative height, which turns y upward as in Direct3D: clip
    // y of 1 lands on row 0 and clip y of -1 on row 64.
    const VkViewport viewport{
        0, static_cast<float>(kSize), static_cast<float>(kSize), -static_cast<float>(kSize), 0, 1};
    const VkRect2D scissor{{0, 0}, {kSize, kSize}};
    vkCmdSetViewport(s.commands, 0, 1, &viewport);
    vkCmdSetScissor(s.commands, 0, 1, &scissor);
    const VkDeviceSize zero = 0;
    vkCmdBindVertexBuffers(s.commands, 0, 1, &s.vertices.buffer, &zero);
    vkCmdBindIndexBuffer(s.commands, s.indices.buffer, 0, VK_INDEX_TYPE_UINT16);

    for (std::uint32_t i = 0; i < s.draws; ++i)
    {
        // The same per-draw changes as the Direct3D 12 frame: a constant buffer offset, four
        // fresh constants and one of the texture pairs.
        const float tint[4] = {1.0f, 0.5f, static_cast<float>(i & 0xFF) / 255.0f, 1.0f};
        // Multiplied in 64 bits, as uniformAlignment is a VkDeviceSize, so a high draw count does
        // not wrap.
        const VkDeviceSize constantsOffset = i * s.uniformAlignment;
        std::memcpy(static_cast<std::uint8_t*>(s.constants.mapped) + constantsOffset, tint, sizeof(tint));
        // The 256-byte stride and range mirror the 64 floats per draw that Make writes.
        const VkDescriptorBufferInfo transform{s.transforms.buffer, static_cast<VkDeviceSize>(i) * 256, 256};
        // Covers just the 16 bytes of the tint, however large the slot is.
        const VkDescriptorBufferInfo constants{s.constants.buffer, constantsOffset, 16};
        const VkDescriptorBufferInfo palette{s.palette.buffer, 0, VK_WHOLE_SIZE};
        // Steps through the pairs in turn. Draw 10 gives (10 % 8) * 2 = 4, so it uses textures 4
        // and 5.
        const std::uint32_t pair = (i % kTexturePairs) * 2;
        // The layout named here has to be the one the barriers in Make left the textures in. The
        // sampler is null because samplers have bindings of their own.
        const VkDescriptorImageInfo texture{VK_NULL_HANDLE, s.textures[pair].view, VK_IMAGE_LAYOUT_GENERAL};
        const VkDescriptorImageInfo shadow{VK_NULL_HANDLE, s.textures[pair + 1].view,
                                           VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet writes[5]{};
        // In the order of `writes`: transform, constants, palette, color texture, depth texture.
        // The types set below must match the set layout entry for each binding.
        const std::uint32_t targets[5] = {0, 1, 32, 33, 34};
        for (int w = 0; w < 5; ++w)
        {
            writes[w].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            writes[w].dstBinding = targets[w];
            writes[w].descriptorCount = 1;
        }
        writes[0].descriptorType = writes[1].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        writes[0].pBufferInfo = &transform;
        writes[1].pBufferInfo = &constants;
        writes[2].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        writes[2].pBufferInfo = &palette;
        writes[3].descriptorType = writes[4].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        writes[3].pImageInfo = &texture;
        writes[4].pImageInfo = &shadow;
        // The descriptors are taken over during the call, so pointing at locals of this iteration
        // is fine. No destination set is given, since pushes ignore it. The palette is pushed
        // again for each draw although it does not change.
        s.pushDescriptors(s.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.layout, 0, 5, writes);
        vkCmdDrawIndexed(s.commands, 6, 1, 0, 0, 0);
    }
    vkCmdEndRendering(s.commands);
    vkEndCommandBuffer(s.commands);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &s.commands;
    // No fence is passed; Wait finds out about completion by draining the queue. Submitting also
    // makes the constants written above visible to the device.
    vkQueueSubmit(s.queue, 1, &submit, VK_NULL_HANDLE);
}

// Blocks until the queue is empty, and returns at once if nothing is pending. After it, the
// command pool and constants may be reused.
void VulkanBaseline::Wait()
{
    vkQueueWaitIdle(state->queue);
}
