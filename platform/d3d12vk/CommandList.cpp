/*
 * Records Direct3D 12 command list calls into a Vulkan command buffer borrowed from a command
 * allocator. Begin opens a recording, Close ends it, and Reset may start the next one only after
 * Close. State setters either store values or record Vulkan dynamic state at once. PrepareDraw and
 * PrepareDispatch turn the stored pipeline, vertex buffers and root arguments into bindings just
 * before a draw or dispatch. Rendering passes open lazily at the first draw and are closed by work
 * that cannot run inside them, such as barriers, copies, clears and dispatches. The stages that
 * recorded commands touch accumulate in usedStages.
 */
#include "platform/d3d12vk/CommandList.h"

#include "platform/d3d12vk/CommandAllocator.h"
#include "platform/d3d12vk/DescriptorHeap.h"
#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Footprints.h"
#include "platform/d3d12vk/PipelineState.h"
#include "platform/d3d12vk/Resource.h"
#include "platform/d3d12vk/ResourceStates.h"
#include "platform/d3d12vk/RootSignature.h"

#include <algorithm>
#include <cstring>

namespace d3d12vk
{
namespace
{

#ifdef NDEBUG
// With the check off, WriteRootSlot leaves descriptorReads empty and its change flag false, so
// DescriptorsUnchanged returns true without comparing anything.
constexpr bool kCheckDescriptorReads = false;
#else
// Debug builds copy each table descriptor on its first read, which costs a map lookup per element,
// so that DescriptorsUnchanged can compare the copies with the heap later.
constexpr bool kCheckDescriptorReads = true;
#endif

// The widest scope, used where the earlier or later use of memory is unknown: transitions that
// name no resource, and aliasing barriers.
const StateScope kAnything = AnyUseScope();
// Depth and stencil are tested and written in both the early and the late fragment test stages, so
// a wait on attachments has to name both along with colour output.
constexpr VkPipelineStageFlags2 kAttachmentStages = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT |
                                                    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                                    VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
// What a draw adds to usedStages. It covers the whole graphics path instead of looking at what the
// bound pipeline really uses, so the mask may be wider than needed but does not depend on the
// pipeline.
constexpr VkPipelineStageFlags2 kDrawStages =
    VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT |
    VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT |
    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | kAttachmentStages;

// Direct3D 12 numbers depth as plane 0 and stencil as plane 1, while Vulkan names them by aspect
// bits. The plane number matters only for resources with a depth aspect; others yield the colour
// aspect whatever the plane.
VkImageAspectFlags PlaneAspect(const Resource& resource, std::uint32_t plane)
{
    if (resource.Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT)
    {
        return plane == 0 ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

// Splits a flat Direct3D 12 subresource index into the mip, array layer and aspect that Vulkan
// copies take, for a single layer. With 4 mips and one plane, index 6 is mip 2 of layer 1, as 6 =
// 2 + 4 * 1.
VkImageSubresourceLayers Layers(const Resource& resource, UINT subresource)
{
    const SubresourceLocation where = LocateSubresource(resource.GetDescConst(), subresource);
    return {PlaneAspect(resource, where.plane), where.mip, where.layer, 1};
}

VkPrimitiveTopology ToVulkan(D3D12_PRIMITIVE_TOPOLOGY topology)
{
    switch (topology)
    {
    case D3D_PRIMITIVE_TOPOLOGY_POINTLIST:
        return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case D3D_PRIMITIVE_TOPOLOGY_LINELIST:
        return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP:
        return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default:
        // Triangle lists share this path with topologies that have no case above, so an unlisted
        // value is drawn as a triangle list and is not reported.
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// The flag belongs to the caller, which keeps it in a function-local static. A message therefore
// appears once per call site for the whole process, not once per list, and a bad draw repeated
// each frame does not flood the log.
void ReportOnce(bool& reported, const char* message)
{
    if (!reported)
    {
        reported = true;
        Report("%s", message);
    }
}

// Whether two shader-visible records bind the same thing (render-target fields aside).
bool SameBinding(const Descriptor& a, const Descriptor& b)
{
    return a.kind == b.kind && a.isNull == b.isNull && a.nullFormat == b.nullFormat &&
           a.viewType == b.viewType && a.resource == b.resource && a.view == b.view && a.buffer == b.buffer &&
           a.offset == b.offset && a.range == b.range && a.texelView == b.texelView && a.sampler == b.sampler;
}

// The null stand-ins of a binding's type: what an element reads until an argument replaces it.
// A null view's record says which numeric kind of stand-in its format needs; anything else gets
// the float one.
void BindNulls(const NullResources& nulls, const BindingSlot& slot, NullFormat format,
               VkDescriptorImageInfo& image, VkDescriptorBufferInfo& bufferInfo, VkBufferView& texel)
{
    bufferInfo = {nulls.Buffer(), 0, nulls.BufferSize()};
    // The image layout set here stays in force when BindTableEntry later replaces the view or the
    // sampler, since that function does not touch the layout. Images read through descriptors are
    // thus expected in GENERAL.
    image = {nulls.Sampler(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_GENERAL};
    if (slot.type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE)
    {
        image.imageView = nulls.SampledView(slot.viewType, format);
    }
    else if (slot.type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE)
    {
        image.imageView = nulls.StorageView(slot.viewType, format);
    }
    // The texel view is filled whatever the slot's type is, as are the buffer and sampler above.
    // Vulkan reads just the array that fits the descriptor type, so the unused ones do no harm.
    texel = nulls.TexelView(format);
}

// A descriptor-table record written into the binding's element; false, leaving the element as
// it was, when the record is not of the kind the shader declares.
bool BindTableEntry(const BindingSlot& slot, const Descriptor& entry, VkDescriptorImageInfo& image,
                    VkDescriptorBufferInfo& bufferInfo, VkBufferView& texel)
{
    switch (slot.type)
    {
    case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE:
        if (entry.kind != DescriptorKind::SampledImage || entry.viewType != slot.viewType)
        {
            return false;
        }
        image.imageView = entry.view;
        return true;
    case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE:
        if (entry.kind != DescriptorKind::StorageImage || entry.viewType != slot.viewType)
        {
            return false;
        }
        image.imageView = entry.view;
        return true;
    case VK_DESCRIPTOR_TYPE_SAMPLER:
        if (entry.kind != DescriptorKind::Sampler)
        {
            return false;
        }
        // A sampler record carries two Vulkan samplers, and the slot decides which of them the
        // shader gets.
        image.sampler = slot.plainSampler ? entry.plainSampler : entry.sampler;
        return true;
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
    case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
        // One case serves both buffer types, so the expected kind is derived from the slot: a
        // uniform buffer slot takes a ConstantBuffer record and a storage buffer slot a
        // StorageBuffer record. Either one crossed over is refused.
        if (entry.kind != (slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER ? DescriptorKind::ConstantBuffer
                                                                          : DescriptorKind::StorageBuffer))
        {
            return false;
        }
        bufferInfo = {entry.buffer, entry.offset, entry.range};
        return true;
    case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
    case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
        if (entry.kind != (slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER
                               ? DescriptorKind::UniformTexelBuffer
                               : DescriptorKind::StorageTexelBuffer))
        {
            return false;
        }
        texel = entry.texelView;
        return true;
    default:
        return false;
    }
}

} // namespace

// Creates a list that is already open for recording, as CreateCommandList requires. The allocator
// must have the list's type. On failure the ComPtr releases the half-made list and out is left
// unwritten; on success Detach hands the list's reference to the caller.
HRESULT CommandList::Make(Device& device, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                          ID3D12PipelineState* initialState, CommandList** out)
{
    if (!allocator)
    {
        return Fail(E_INVALIDARG, "CreateCommandList: no allocator");
    }
    if (static_cast<CommandAllocator*>(allocator)->Type() != type)
    {
        return Fail(E_INVALIDARG, "CreateCommandList: the allocator is of another list type");
    }
    Microsoft::WRL::ComPtr<CommandList> list;
    list.Attach(new CommandList(device, type));
    const HRESULT result = list->Begin(allocator, initialState);
    if (FAILED(result))
    {
        return result;
    }
    *out = list.Detach();
    return S_OK;
}

CommandList::CommandList(Device& device, D3D12_COMMAND_LIST_TYPE type)
    : DeviceChild("ID3D12GraphicsCommandList", &device), type(type)
{
}

// A list destroyed while still recording has to tell its allocator, because Begin counted it in
// with ListOpened and Close did not run. A list that never got as far as taking an allocator has
// nothing to report.
CommandList::~CommandList()
{
    if (!closed && allocator)
    {
        allocator->ListClosed();
    }
}

// Shared by Make and Reset. The command buffer is acquired first, so on failure the allocator has
// not been told of an open list and the list keeps its earlier allocator and closed flag.
HRESULT CommandList::Begin(ID3D12CommandAllocator* newAllocator, ID3D12PipelineState* initialState)
{
    auto* next = static_cast<CommandAllocator*>(newAllocator);
    buffer = next->Acquire();
    if (buffer == VK_NULL_HANDLE)
    {
        return Fail(E_OUTOFMEMORY, "no command buffer could be allocated");
    }
    allocator = next;
    allocator->ListOpened();
    // The copies belong to one recording. Keeping them would compare a later recording against
    // descriptors that it did not read.
    descriptorReads.clear();
    descriptorChangedWhileRecording = false;
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(buffer, &begin);
    closed = false;
    // Reset here and not in ResetState, because ClearState calls that function in the middle of a
    // recording, where the stages already recorded must stay in the mask.
    usedStages = VK_PIPELINE_STAGE_2_NONE;
    ResetState();
    // Must follow ResetState, which sets the pipeline to null. The initial state may itself be
    // null; draws are then skipped until SetPipelineState supplies one.
    pipeline = static_cast<PipelineState*>(initialState);
    return S_OK;
}

// Returns the tracked state to the defaults of a fresh list without recording a command. Clearing
// the bound handles makes the next draw or dispatch bind its pipeline again, and clearing
// dynamicStateRecorded makes the next draw record the defaults. Any open pass must be ended first,
// since rendering is simply set to false here.
void CommandList::ResetState()
{
    pipeline = nullptr;
    boundGraphics = VK_NULL_HANDLE;
    boundCompute = VK_NULL_HANDLE;
    graphics = {};
    compute = {};
    renderTargetCount = 0;
    depthStencil = {};
    rendering = false;
    // Counts as if a pass had just ended, so that the first pass of the recording issues the
    // attachment barrier in BeginPass.
    passEnded = true;
    vertexBuffers = {};
    vertexBufferCount = 0;
    boundVertexBuffers = {};
    vertexStridesBound = false;
    dynamicStateRecorded = false;
    hasViewport = false;
    hasScissor = false;
    topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    stencilRef = 0;
}

// Compares the copies taken at first read with what the heap entries hold now. The map is keyed by
// the entries' addresses, so the heaps must still exist when this runs. It reports and returns
// false on a difference, but repairs nothing: the recorded descriptor sets keep the values they
// were written with.
bool CommandList::DescriptorsUnchanged() const
{
    std::size_t changed = 0;
    for (const auto& [where, value] : descriptorReads)
    {
        changed += !SameBinding(*where, value);
    }
    // A descriptor may have been changed between two draws and then changed back, which the count
    // above cannot show; the flag set in WriteRootSlot remembers that case.
    if (changed == 0 && !descriptorChangedWhileRecording)
    {
        return true;
    }
    Report("ExecuteCommandLists: %zu descriptor(s) that list \"%s\" read while it was recorded changed "
           "before it ran%s; the list uses them as they were recorded (descriptors a list reads must stay "
           "unchanged until it has run)",
           changed, GetDebugName().c_str(), descriptorChangedWhileRecording ? " or between its draws" : "");
    return false;
}

D3D12_COMMAND_LIST_TYPE CommandList::GetType()
{
    return type;
}

// An open pass is ended before the command buffer, as Vulkan does not allow a buffer to end inside
// one. The list counts as closed and the allocator is told so even when vkEndCommandBuffer fails,
// which keeps ListOpened and ListClosed paired and allows a Reset afterwards.
HRESULT CommandList::Close()
{
    if (closed)
    {
        return Fail(E_FAIL, "ID3D12GraphicsCommandList::Close: the list is already closed");
    }
    EndRendering();
    const VkResult result = vkEndCommandBuffer(buffer);
    closed = true;
    allocator->ListClosed();
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "vkEndCommandBuffer failed (%d)", result);
    }
    return S_OK;
}

// The list must be closed, because Begin replaces the buffer and would otherwise drop an open
// recording. The allocator may differ from the previous one but must have the list's type.
HRESULT CommandList::Reset(ID3D12CommandAllocator* newAllocator, ID3D12PipelineState* initialState)
{
    if (!closed)
    {
        return Fail(E_FAIL, "ID3D12GraphicsCommandList::Reset: the list is still open");
    }
    if (!newAllocator || static_cast<CommandAllocator*>(newAllocator)->Type() != type)
    {
        return Fail(E_INVALIDARG, "ID3D12GraphicsCommandList::Reset: no allocator of the list's type");
    }
    return Begin(newAllocator, initialState);
}

// The pass has to end before the reset: ResetState clears the rendering flag, and EndRendering
// would then no longer know that a pass is open.
void CommandList::ClearState(ID3D12PipelineState* state)
{
    EndRendering();
    ResetState();
    pipeline = static_cast<PipelineState*>(state);
}

// Ends the pass that draws share, if one is open, and does nothing otherwise, so callers need not
// check first. The next draw reopens it through BeginRendering with the same targets.
void CommandList::EndRendering()
{
    if (rendering)
    {
        EndPass();
        rendering = false;
    }
}

// Direct3D 12 orders the draws and clears of one target without barriers; separate Vulkan passes
// on one attachment are not ordered, so a pass after another waits for the attachment writes before
// it. A list's first pass waits too: an earlier list of the same submission may have drawn to it.
void CommandList::BeginPass(const VkRenderingInfo& info)
{
    // The barrier has to come before vkCmdBeginRendering, since a general pipeline barrier is not
    // allowed inside a dynamic rendering pass.
    if (passEnded)
    {
        Barrier({},
                {kAttachmentStages,
                 VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT},
                {kAttachmentStages, VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT |
                                        VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                                        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT});
        passEnded = false;
    }
    usedStages |= kAttachmentStages;
    vkCmdBeginRendering(buffer, &info);
}

// Used by EndRendering and by the clears, which run short passes of their own. It leaves the
// rendering flag alone, as that flag stands only for the pass shared by draws.
void CommandList::EndPass()
{
    vkCmdEndRendering(buffer);
    passEnded = true;
}

// Opens the pass for the current targets unless one is already open, so consecutive draws share
// it. Opening it here and not in OMSetRenderTargets means that targets set without a draw cost no
// pass.
void CommandList::BeginRendering()
{
    if (rendering)
    {
        return;
    }
    std::array<VkRenderingAttachmentInfo, D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT> colors{};
    VkExtent2D extent{UINT32_MAX, UINT32_MAX};
    for (std::uint32_t i = 0; i < renderTargetCount; ++i)
    {
        colors[i] = {};
        colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        colors[i].imageView = renderTargets[i].view;
        colors[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // Loading and storing keep the earlier content. A pass may be one of several pieces of
        // what Direct3D 12 sees as unbroken drawing, split by a copy or a barrier, so clearing or
        // discarding here would lose pixels.
        colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        colors[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // A slot without a view stays in the array so that later targets keep their index, but it
        // has no size to limit the render area with.
        if (renderTargets[i].view != VK_NULL_HANDLE)
        {
            // The area shrinks to the smallest attachment, as Vulkan requires it to lie inside all
            // of them. A 1920x1080 target with a 2048x2048 depth buffer gives 1920x1080.
            extent.width = std::min(extent.width, renderTargets[i].extent.width);
            extent.height = std::min(extent.height, renderTargets[i].extent.height);
        }
    }
    VkRenderingAttachmentInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    VkRenderingAttachmentInfo stencil{};
    stencil.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    const bool hasDepth = depthStencil.kind == DescriptorKind::DepthStencil;
    if (hasDepth)
    {
        depth.imageView = depthStencil.view;
        // The layout must match the one the image is really in: a read-only depth view is used
        // while the image is in GENERAL, a writable one while it is in the attachment layout.
        depth.imageLayout = depthStencil.readOnlyDepth ? VK_IMAGE_LAYOUT_GENERAL
                                                       : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // Both aspects come from the same view and layout, so the stencil attachment is a copy; it
        // is passed on below only if the view has a stencil aspect.
        stencil = depth;
        extent.width = std::min(extent.width, depthStencil.extent.width);
        extent.height = std::min(extent.height, depthStencil.extent.height);
    }
    // No attachment has set a size, so the area still holds its starting value. Vulkan does not
    // accept an empty render area, so the smallest valid one is used.
    if (extent.width == UINT32_MAX)
    {
        extent = {1, 1};
    }
    VkRenderingInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    info.renderArea = {{0, 0}, extent};
    info.layerCount = 1;
    info.colorAttachmentCount = renderTargetCount;
    info.pColorAttachments = colors.data();
    info.pDepthAttachment = hasDepth ? &depth : nullptr;
    info.pStencilAttachment =
        hasDepth && (depthStencil.aspects & VK_IMAGE_ASPECT_STENCIL_BIT) ? &stencil : nullptr;
    BeginPass(info);
    rendering = true;
}

// Records one dependency made of the image barriers and at most one global memory barrier. Callers
// must have ended any pass. With no image barriers and no stages on either side there is nothing
// to order, and no command is recorded.
void CommandList::Barrier(const std::vector<VkImageMemoryBarrier2>& images, const StateScope& before,
                          const StateScope& after)
{
    const bool memory = before.stages != VK_PIPELINE_STAGE_2_NONE || after.stages != VK_PIPELINE_STAGE_2_NONE;
    if (images.empty() && !memory)
    {
        return;
    }
    VkMemoryBarrier2 global{};
    global.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
    global.srcStageMask = before.stages;
    global.srcAccessMask = before.access;
    global.dstStageMask = after.stages;
    global.dstAccessMask = after.access;
    usedStages |= before.stages | after.stages;
    for (const VkImageMemoryBarrier2& image : images)
    {
        // Image barriers carry their own stages, which the global scopes need not contain, so they
        // are added to the mask separately.
        usedStages |= image.srcStageMask | image.dstStageMask;
    }
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    // A zero count makes Vulkan ignore the pointer below, so an unused global barrier needs no
    // special case.
    dependency.memoryBarrierCount = memory ? 1 : 0;
    dependency.pMemoryBarriers = &global;
    dependency.imageMemoryBarrierCount = static_cast<uint32_t>(images.size());
    dependency.pImageMemoryBarriers = images.data();
    vkCmdPipelineBarrier2(buffer, &dependency);
}

// Translates a batch of barriers into one Barrier call. Layout changes become image barriers, and
// everything else is merged into one pair of memory scopes, so ten buffer transitions cost a
// single memory barrier whose scopes are the union of theirs.
void CommandList::ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers)
{
    EndRendering();
    std::vector<VkImageMemoryBarrier2> images;
    // Buffers, and images whose layout stays, need only a memory dependency: one for all of them.
    StateScope memoryBefore;
    StateScope memoryAfter;
    for (UINT i = 0; i < count; ++i)
    {
        const D3D12_RESOURCE_BARRIER& barrier = barriers[i];
        // Only the begin half is skipped. The end half falls through and is handled as a complete
        // transition, so the pair records one barrier.
        if (barrier.Flags & D3D12_RESOURCE_BARRIER_FLAG_BEGIN_ONLY)
        {
            continue; // split barriers take effect at their end
        }
        VkImageMemoryBarrier2 image{};
        image.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        image.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        image.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        switch (barrier.Type)
        {
        case D3D12_RESOURCE_BARRIER_TYPE_TRANSITION:
        {
            auto* resource = static_cast<Resource*>(barrier.Transition.pResource);
            if (!resource)
            {
                // Without a resource there is no image and no layout to work from, so the widest
                // memory dependency stands in for the transition.
                memoryBefore |= kAnything;
                memoryAfter |= kAnything;
                break;
            }
            const StateScope before = ScopeForState(barrier.Transition.StateBefore);
            const StateScope after = ScopeForState(barrier.Transition.StateAfter);
            if (resource->IsBuffer())
            {
                memoryBefore |= before;
                memoryAfter |= after;
                break;
            }
            const bool depth = (resource->Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
            image.oldLayout = LayoutForState(barrier.Transition.StateBefore, depth);
            image.newLayout = LayoutForState(barrier.Transition.StateAfter, depth);
            // Two Direct3D 12 states can share one Vulkan layout. Such a transition needs ordering
            // and cache visibility but no image barrier, so it joins the merged scopes.
            if (image.oldLayout == image.newLayout)
            {
                memoryBefore |= before;
                memoryAfter |= after;
                break;
            }
            image.srcStageMask = before.stages;
            image.srcAccessMask = before.access;
            image.dstStageMask = after.stages;
            image.dstAccessMask = after.access;
            image.image = resource->Image();
            if (barrier.Transition.Subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
            {
                // Covers all mips and layers from zero, with every aspect of the resource.
                image.subresourceRange = {resource->Aspects(), 0, resource->MipCount(), 0,
                                          resource->LayerCount()};
            }
            else
            {
                const VkImageSubresourceLayers layers = Layers(*resource, barrier.Transition.Subresource);
                // Depth and stencil share a layout in the layer, so both planes move together.
                image.subresourceRange = {depth ? resource->Aspects() : layers.aspectMask, layers.mipLevel, 1,
                                          layers.baseArrayLayer, 1};
            }
            images.push_back(image);
            break;
        }
        case D3D12_RESOURCE_BARRIER_TYPE_ALIASING:
        {
            // Any use of the old resource may precede it and any use of the new one follow.
            memoryBefore |= kAnything;
            // This memory dependency is needed even when an image barrier follows, because the old
            // resource is a different object that the image barrier does not name.
            memoryAfter |= kAnything;
            auto* after = static_cast<Resource*>(barrier.Aliasing.pResourceAfter);
            if (after && !after->IsBuffer())
            {
                // The memory now belongs to `after`; its old content is undefined, as in Direct3D 12.
                image.srcStageMask = kAnything.stages;
                image.srcAccessMask = kAnything.access;
                image.dstStageMask = kAnything.stages;
                image.dstAccessMask = kAnything.access;
                image.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
                image.newLayout = after->InitialLayout();
                image.image = after->Image();
                image.subresourceRange = {after->Aspects(), 0, after->MipCount(), 0, after->LayerCount()};
                images.push_back(image);
            }
            break;
        }
        case D3D12_RESOURCE_BARRIER_TYPE_UAV:
            // The same scope on both sides makes unordered accesses after the barrier wait for
            // those before it. The resource named in the barrier is not looked at, so a barrier
            // for one resource orders the accesses to others too.
            memoryBefore |= UnorderedAccessScope();
            memoryAfter |= UnorderedAccessScope();
            break;
        default:
            break;
        }
    }
    Barrier(images, memoryBefore, memoryAfter);
}

// Checks its arguments before ending the pass, so a refused copy leaves an open pass undisturbed.
// A count of zero is refused as well, since Vulkan requires a copy region to be larger than zero.
// Both ranges must lie inside their buffers: 64 bytes at offset 960 just fit a 1024-byte buffer.
void CommandList::CopyBufferRegion(ID3D12Resource* dstBuffer, UINT64 dstOffset, ID3D12Resource* srcBuffer,
                                   UINT64 srcOffset, UINT64 byteCount)
{
    auto* dst = static_cast<Resource*>(dstBuffer);
    auto* src = static_cast<Resource*>(srcBuffer);
    if (!dst || !src || !dst->IsBuffer() || !src->IsBuffer() || byteCount == 0 ||
        dstOffset + byteCount > dst->GetDescConst().Width ||
        srcOffset + byteCount > src->GetDescConst().Width)
    {
        Report(
            "CopyBufferRegion: the range is outside the buffers or they are not buffers; nothing is copied");
        return;
    }
    EndRendering();
    usedStages |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    // VkBufferCopy takes the source offset first, the reverse of this method's parameter order.
    const VkBufferCopy region{srcOffset, dstOffset, byteCount};
    vkCmdCopyBuffer(buffer, src->Buffer(), dst->Buffer(), 1, &region);
}

// Copies one box between two subresources. Callers must have ended the pass and checked the
// resources. The copy commands here name GENERAL as the layout of both images, so the copy states
// have to map to that layout in LayoutForState.
void CommandList::CopyImage(Resource& dst, UINT dstSubresource, VkOffset3D dstOffset, Resource& src,
                            UINT srcSubresource, VkOffset3D srcOffset, VkExtent3D extent)
{
    usedStages |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    const VkImageSubresourceLayers dstLayers = Layers(dst, dstSubresource);
    const VkImageSubresourceLayers srcLayers = Layers(src, srcSubresource);
    // Equal aspects, such as colour to colour or depth to depth, can be copied by Vulkan directly.
    if (dstLayers.aspectMask == srcLayers.aspectMask)
    {
        const VkImageCopy region{srcLayers, srcOffset, dstLayers, dstOffset, extent};
        vkCmdCopyImage(buffer, src.Image(), VK_IMAGE_LAYOUT_GENERAL, dst.Image(), VK_IMAGE_LAYOUT_GENERAL, 1,
                       &region);
        return;
    }
    // Vulkan cannot copy between depth and colour images (Direct3D 12 can, for formats of one
    // size); the texels go through staging memory instead.
    const std::uint32_t texelBytes = src.Format()->blockBytes;
    // The staging size is widened to 64 bits before multiplying, so a large extent does not wrap.
    // A 1024x1024x1 copy of 4-byte texels needs 4194304 bytes.
    const VkDeviceSize size =
        static_cast<VkDeviceSize>(extent.width) * extent.height * extent.depth * texelBytes;
    UploadSlice staging;
    // Without staging memory the copy is dropped; nothing has been recorded for it at this point.
    if (FAILED(allocator->AllocateUpload(size, 16, staging)))
    {
        return;
    }
    // The two zeros for row length and image height mean tightly packed rows. The copy back in
    // uses the same zeros, so both halves agree on the staging layout.
    const VkBufferImageCopy out{staging.offset, 0, 0, srcLayers, srcOffset, extent};
    vkCmdCopyImageToBuffer(buffer, src.Image(), VK_IMAGE_LAYOUT_GENERAL, staging.buffer, 1, &out);
    // The second copy reads what the first one wrote. Without this barrier the two commands may
    // overlap and the destination could receive stale staging bytes.
    Barrier({}, {VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT},
            {VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT});
    const VkBufferImageCopy in{staging.offset, 0, 0, dstLayers, dstOffset, extent};
    vkCmdCopyBufferToImage(buffer, staging.buffer, dst.Image(), VK_IMAGE_LAYOUT_GENERAL, 1, &in);
}

// Buffers are copied with one command, textures one subresource at a time through CopyImage. Both
// sides must be of the same kind, which is checked before the pass is ended.
void CommandList::CopyResource(ID3D12Resource* dstResource, ID3D12Resource* srcResource)
{
    auto* dst = static_cast<Resource*>(dstResource);
    auto* src = static_cast<Resource*>(srcResource);
    if (!dst || !src || dst->IsBuffer() != src->IsBuffer())
    {
        Report("CopyResource: the resources are missing or of different kinds; nothing is copied");
        return;
    }
    EndRendering();
    if (dst->IsBuffer())
    {
        usedStages |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
        // Buffers of different size are accepted and the shorter width is copied, so neither side
        // is overrun: 4096 bytes into a 1024-byte buffer copies 1024.
        const VkBufferCopy region{0, 0, std::min(dst->GetDescConst().Width, src->GetDescConst().Width)};
        vkCmdCopyBuffer(buffer, src->Buffer(), dst->Buffer(), 1, &region);
        return;
    }
    // The formats may differ as long as their blocks have the same byte size, because the copy
    // moves raw texels. Different mip or layer counts would give the same subresource index
    // another meaning on each side.
    if (dst->MipCount() != src->MipCount() || dst->LayerCount() != src->LayerCount() ||
        dst->Format()->blockBytes != src->Format()->blockBytes)
    {
        Report("CopyResource: the textures differ in mips, layers or texel size; nothing is copied");
        return;
    }
    const std::uint32_t planes = PlaneCount(src->GetDescConst());
    for (std::uint32_t plane = 0; plane < planes; ++plane)
    {
        for (std::uint32_t layer = 0; layer < src->LayerCount(); ++layer)
        {
            for (std::uint32_t mip = 0; mip < src->MipCount(); ++mip)
            {
                // Direct3D 12 order: mips run fastest, then layers, then planes. With 3 mips, 2
                // layers and 2 planes, mip 2 of layer 1 in plane 1 is 2 + 3 * (1 + 2 * 1) = 11,
                // the last of 12.
                const UINT subresource = mip + src->MipCount() * (layer + src->LayerCount() * plane);
                CopyImage(*dst, subresource, {0, 0, 0}, *src, subresource, {0, 0, 0}, src->MipExtent(mip));
            }
        }
    }
}

// Handles three shapes: texture to texture through CopyImage, buffer footprint to texture, and
// texture to buffer footprint. The last two share the region setup and differ in which side the
// source box and the destination offset apply to.
void CommandList::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dstLocation, UINT dstX, UINT dstY,
                                    UINT dstZ, const D3D12_TEXTURE_COPY_LOCATION* srcLocation,
                                    const D3D12_BOX* srcBox)
{
    if (!dstLocation || !srcLocation || !dstLocation->pResource || !srcLocation->pResource)
    {
        Report("CopyTextureRegion: a copy location is missing; nothing is copied");
        return;
    }
    auto* dst = static_cast<Resource*>(dstLocation->pResource);
    auto* src = static_cast<Resource*>(srcLocation->pResource);
    const bool dstIsFootprint = dstLocation->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    const bool srcIsFootprint = srcLocation->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    // A footprint location has to name a buffer and a subresource location a texture; a mismatch
    // would read the wrong member of the location's union. Two footprints are refused too, since
    // buffer-to-buffer copies belong to CopyBufferRegion.
    if (dstIsFootprint != dst->IsBuffer() || srcIsFootprint != src->IsBuffer() ||
        (dstIsFootprint && srcIsFootprint))
    {
        Report("CopyTextureRegion: the copy locations do not match their resources; nothing is copied");
        return;
    }
    EndRendering();
    if (!dstIsFootprint && !srcIsFootprint)
    {
        // Without a source box the whole source mip is copied, so its extent is found first.
        const VkExtent3D whole = src->MipExtent(Layers(*src, srcLocation->SubresourceIndex).mipLevel);
        const D3D12_BOX box = srcBox ? *srcBox : D3D12_BOX{0, 0, 0, whole.width, whole.height, whole.depth};
        CopyImage(
            *dst, dstLocation->SubresourceIndex,
            {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)}, *src,
            srcLocation->SubresourceIndex,
            {static_cast<int32_t>(box.left), static_cast<int32_t>(box.top), static_cast<int32_t>(box.front)},
            {box.right - box.left, box.bottom - box.top, box.back - box.front});
        return;
    }

    // One side is a buffer footprint, the other a texture subresource.
    usedStages |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint =
        srcIsFootprint ? srcLocation->PlacedFootprint : dstLocation->PlacedFootprint;
    Resource& image = srcIsFootprint ? *dst : *src;
    Resource& bufferResource = srcIsFootprint ? *src : *dst;
    const UINT subresource = srcIsFootprint ? dstLocation->SubresourceIndex : srcLocation->SubresourceIndex;
    const FormatInfo* format = FindFormat(footprint.Footprint.Format);
    if (!format)
    {
        // A footprint format that FindFormat does not know falls back to the texture's own, which
        // supplies the block size and bytes needed for the arithmetic below.
        format = image.Format();
    }
    const VkImageSubresourceLayers layers = Layers(image, subresource);
    const VkExtent3D mipExtent = image.MipExtent(layers.mipLevel);
    // Kept in 64 bits so that the products with slice and row numbers below are computed in 64
    // bits as well.
    const std::uint64_t rowPitch = footprint.Footprint.RowPitch;
    // Counts rows of blocks, rounding up. With 4x4 blocks a height of 6 gives (6 + 3) / 4 = 2
    // rows; with a block size of 1 it is just the height.
    const std::uint32_t rowsPerSlice =
        (footprint.Footprint.Height + format->blockSize - 1) / format->blockSize;

    VkBufferImageCopy region{};
    // Vulkan wants the row length in texels, not bytes. A pitch of 256 with 8-byte blocks of 4x4
    // texels gives 256 / 8 * 4 = 128 texels. Dividing first keeps the result a whole number of
    // blocks.
    region.bufferRowLength = static_cast<uint32_t>(rowPitch / format->blockBytes * format->blockSize);
    region.bufferImageHeight = rowsPerSlice * format->blockSize;
    region.imageSubresource = layers;
    // Footprints of block-compressed mips round up to whole blocks; Vulkan wants the copy to
    // stop at the mip's edge instead.
    const auto clampToMip = [&](VkOffset3D offset, VkExtent3D extent)
    {
        // The inner minimum stops the unsigned subtraction from wrapping when the offset lies past
        // the edge; the extent then becomes 0. For a 6-texel-wide mip, an 8-texel footprint at
        // offset 0 is cut to 6, and at offset 4 to 2.
        extent.width = std::min<std::uint32_t>(
            extent.width, mipExtent.width - std::min<std::uint32_t>(offset.x, mipExtent.width));
        extent.height = std::min<std::uint32_t>(
            extent.height, mipExtent.height - std::min<std::uint32_t>(offset.y, mipExtent.height));
        extent.depth = std::min<std::uint32_t>(
            extent.depth, mipExtent.depth - std::min<std::uint32_t>(offset.z, mipExtent.depth));
        return extent;
    };
    if (srcIsFootprint)
    {
        // The source box is measured inside the footprint here, so its default is the whole
        // footprint and not the texture's mip.
        const D3D12_BOX box = srcBox ? *srcBox : D3D12_BOX{0,
                                                           0,
                                                           0,
                                                           footprint.Footprint.Width,
                                                           footprint.Footprint.Height,
                                                           footprint.Footprint.Depth};
        // Moves the buffer offset to the block holding the box's first texel. With 8-byte 4x4
        // blocks, a pitch of 256 and a box starting at left 8, top 4, front 0, that is 1 * 256 + 2
        // * 8 = 272 bytes past the footprint's start.
        region.bufferOffset = footprint.Offset + box.front * rowPitch * rowsPerSlice +
                              (box.top / format->blockSize) * rowPitch +
                              (box.left / format->blockSize) * format->blockBytes;
        region.imageOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY),
                              static_cast<int32_t>(dstZ)};
        region.imageExtent = clampToMip(region.imageOffset,
                                        {box.right - box.left, box.bottom - box.top, box.back - box.front});
        vkCmdCopyBufferToImage(buffer, bufferResource.Buffer(), image.Image(), VK_IMAGE_LAYOUT_GENERAL, 1,
                               &region);
    }
    else
    {
        const D3D12_BOX box =
            srcBox ? *srcBox : D3D12_BOX{0, 0, 0, mipExtent.width, mipExtent.height, mipExtent.depth};
        // The roles swap in this direction: the destination coordinates pick the place inside the
        // footprint, and the source box picks the texels of the image.
        region.bufferOffset = footprint.Offset + dstZ * rowPitch * rowsPerSlice +
                              (dstY / format->blockSize) * rowPitch +
                              (dstX / format->blockSize) * format->blockBytes;
        region.imageOffset = {static_cast<int32_t>(box.left), static_cast<int32_t>(box.top),
                              static_cast<int32_t>(box.front)};
        region.imageExtent = clampToMip(region.imageOffset,
                                        {box.right - box.left, box.bottom - box.top, box.back - box.front});
        vkCmdCopyImageToBuffer(buffer, image.Image(), VK_IMAGE_LAYOUT_GENERAL, bufferResource.Buffer(), 1,
                               &region);
    }
}

// Resolves a whole subresource from the origin, with the size of the source mip, so the
// destination mip must be at least as large. The two subresource indices are decoded separately
// and may name different mips or layers.
void CommandList::ResolveSubresource(ID3D12Resource* dstResource, UINT dstSubresource,
                                     ID3D12Resource* srcResource, UINT srcSubresource, DXGI_FORMAT)
{
    auto* dst = static_cast<Resource*>(dstResource);
    auto* src = static_cast<Resource*>(srcResource);
    if (!dst || !src || dst->IsBuffer() || src->IsBuffer())
    {
        Report("ResolveSubresource: both resources must be textures; nothing is resolved");
        return;
    }
    EndRendering();
    const VkImageSubresourceLayers srcLayers = Layers(*src, srcSubresource);
    usedStages |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    const VkImageResolve region{
        srcLayers, {0, 0, 0}, Layers(*dst, dstSubresource), {0, 0, 0}, src->MipExtent(srcLayers.mipLevel)};
    vkCmdResolveImage(buffer, src->Image(), VK_IMAGE_LAYOUT_GENERAL, dst->Image(), VK_IMAGE_LAYOUT_GENERAL, 1,
                      &region);
}

void CommandList::IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY primitiveTopology)
{
    const VkPrimitiveTopology next = ToVulkan(primitiveTopology);
    // Before the first draw the command is recorded even for an unchanged value; the comparison is
    // trusted only once ApplyDynamicState has put the tracked values into the buffer. The other
    // dynamic state setters follow the same rule.
    if (dynamicStateRecorded && next == topology)
    {
        return;
    }
    topology = next;
    vkCmdSetPrimitiveTopology(buffer, topology);
}

// Only the first viewport is used. An empty call leaves the current one in place.
void CommandList::RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports)
{
    if (count == 0 || !viewports)
    {
        return;
    }
    // Direct3D's y axis points up in clip space and down on screen: a negative height keeps
    // clip (-1, 1) at the top-left pixel.
    const D3D12_VIEWPORT& v = viewports[0];
    // The origin moves to the bottom edge to go with the negative height. For a viewport at 0,0 of
    // 1920x1080 this gives y 1080 and height -1080, so clip y = 1 lands on 1080 - 540 - 540 = 0,
    // the top row.
    const VkViewport next{v.TopLeftX, v.TopLeftY + v.Height, v.Width, -v.Height, v.MinDepth, v.MaxDepth};
    // VkViewport is six floats without padding, so comparing bytes is enough. Values that are
    // equal but differ in bits, such as 0 and -0, merely cause one more command.
    if (dynamicStateRecorded && hasViewport && std::memcmp(&next, &viewport, sizeof next) == 0)
    {
        return;
    }
    viewport = next;
    hasViewport = true;
    vkCmdSetViewport(buffer, 0, 1, &viewport);
}

void CommandList::RSSetScissorRects(UINT count, const D3D12_RECT* rects)
{
    if (count == 0 || !rects)
    {
        return;
    }
    const D3D12_RECT& r = rects[0];
    // Vulkan does not allow a negative scissor offset, so the left and top edges are clamped to 0
    // and the size is measured from the clamped edge. Left -10 and right 100 give offset 0 and
    // width 100; an inverted rectangle, left 50 and right 20, gives width 0.
    const VkRect2D next{{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0)},
                        {static_cast<uint32_t>(std::max<LONG>(r.right - std::max<LONG>(r.left, 0), 0)),
                         static_cast<uint32_t>(std::max<LONG>(r.bottom - std::max<LONG>(r.top, 0), 0))}};
    if (dynamicStateRecorded && hasScissor && std::memcmp(&next, &scissor, sizeof next) == 0)
    {
        return;
    }
    scissor = next;
    hasScissor = true;
    vkCmdSetScissor(buffer, 0, 1, &scissor);
}

void CommandList::OMSetBlendFactor(const FLOAT* factor)
{
    // A null factor stands for all ones, as in Direct3D 12, which is also the default in
    // ResetState.
    const std::array<float, 4> next = factor
                                          ? std::array<float, 4>{factor[0], factor[1], factor[2], factor[3]}
                                          : std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f};
    if (dynamicStateRecorded && next == blendFactor)
    {
        return;
    }
    blendFactor = next;
    vkCmdSetBlendConstants(buffer, blendFactor.data());
}

void CommandList::OMSetStencilRef(UINT reference)
{
    if (dynamicStateRecorded && reference == stencilRef)
    {
        return;
    }
    stencilRef = reference;
    vkCmdSetStencilReference(buffer, VK_STENCIL_FACE_FRONT_AND_BACK, stencilRef);
}

// Stores the pipeline without binding it. Whether it is a graphics or a compute pipeline is
// checked when a draw or dispatch needs it, so several changes in a row cost at most one bind.
void CommandList::SetPipelineState(ID3D12PipelineState* state)
{
    pipeline = static_cast<PipelineState*>(state);
}

void CommandList::SetDescriptorHeaps(UINT, ID3D12DescriptorHeap* const*)
{
    // GPU handles point at the heap entries themselves, so there is nothing to switch.
}

// Setting the signature that is already set keeps its arguments, as Direct3D 12 does. Another one
// replaces them all with empty arguments. A null signature leaves no parameters, so later root
// setters are reported and ignored.
void CommandList::SetRootSignature(RootState& state, ID3D12RootSignature* signature)
{
    auto* next = static_cast<RootSignature*>(signature);
    if (next == state.signature)
    {
        return;
    }
    state.signature = next;
    state.arguments.assign(next ? next->Layout().parameters.size() : 0, RootArgument{});
    if (next)
    {
        for (std::size_t i = 0; i < state.arguments.size(); ++i)
        {
            const RootSignatureLayout::Parameter& parameter = next->Layout().parameters[i];
            if (parameter.type == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)
            {
                // Sized and zeroed up front, because SetRootConstants uses the vector's size as
                // its limit. Parameters of other types keep an empty vector and so refuse
                // constants.
                state.arguments[i].constants.assign(parameter.constants.Num32BitValues, 0);
            }
        }
    }
    state.dirty = true;
}

void CommandList::SetComputeRootSignature(ID3D12RootSignature* signature)
{
    SetRootSignature(compute, signature);
}

void CommandList::SetGraphicsRootSignature(ID3D12RootSignature* signature)
{
    SetRootSignature(graphics, signature);
}

// Stores a table handle or a buffer address in the same field. What the number means is decided in
// WriteRootSlot from the pipeline's slot, so the setter has to fit the parameter's type. Marking
// the state dirty makes the next draw or dispatch write new descriptor sets.
void CommandList::SetRootValue(RootState& state, UINT index, UINT64 value)
{
    if (index >= state.arguments.size())
    {
        Report("root parameter %u is outside the bound root signature; the call is ignored", index);
        return;
    }
    state.arguments[index].value = value;
    state.dirty = true;
}

void CommandList::SetRootConstants(RootState& state, UINT index, UINT count, const void* data, UINT offset)
{
    // Offset and count are in 32-bit values, not bytes. For a parameter of 4 constants, 2 values
    // at offset 2 fit, while 2 at offset 3 would end at 5 and are refused. Nothing is written in
    // part.
    if (index >= state.arguments.size() || offset + count > state.arguments[index].constants.size() || !data)
    {
        Report(
            "root constants %u..%u of parameter %u do not fit the bound root signature; the call is ignored",
            offset, offset + count, index);
        return;
    }
    std::memcpy(state.arguments[index].constants.data() + offset, data, count * sizeof(std::uint32_t));
    state.dirty = true;
}

// Compute and graphics arguments live in separate root states, as in Direct3D 12, so setting one
// side does not dirty the other.
void CommandList::SetComputeRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base)
{
    SetRootValue(compute, index, base.ptr);
}

void CommandList::SetGraphicsRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE base)
{
    SetRootValue(graphics, index, base.ptr);
}

void CommandList::SetComputeRoot32BitConstant(UINT index, UINT data, UINT offset)
{
    SetRootConstants(compute, index, 1, &data, offset);
}

void CommandList::SetGraphicsRoot32BitConstant(UINT index, UINT data, UINT offset)
{
    SetRootConstants(graphics, index, 1, &data, offset);
}

void CommandList::SetComputeRoot32BitConstants(UINT index, UINT count, const void* data, UINT offset)
{
    SetRootConstants(compute, index, count, data, offset);
}

void CommandList::SetGraphicsRoot32BitConstants(UINT index, UINT count, const void* data, UINT offset)
{
    SetRootConstants(graphics, index, count, data, offset);
}

// Root buffer addresses are stored unresolved. WriteRootDescriptor looks them up when the sets are
// written, so a bad address is not noticed here.
void CommandList::SetComputeRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(compute, index, address);
}

void CommandList::SetGraphicsRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(graphics, index, address);
}

void CommandList::SetComputeRootShaderResourceView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(compute, index, address);
}

void CommandList::SetGraphicsRootShaderResourceView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(graphics, index, address);
}

void CommandList::SetComputeRootUnorderedAccessView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(compute, index, address);
}

void CommandList::SetGraphicsRootUnorderedAccessView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address)
{
    SetRootValue(graphics, index, address);
}

void CommandList::IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view)
{
    // A null view or a zero address leaves the earlier index buffer bound. Unlike vertex buffers,
    // the binding is recorded at once and not tracked in the list.
    if (!view || view->BufferLocation == 0)
    {
        return;
    }
    std::uint64_t offset = 0;
    Resource* resource = Owner().Addresses().Resolve(view->BufferLocation, offset);
    if (!resource)
    {
        Report("IASetIndexBuffer: the address is not inside any buffer");
        return;
    }
    // Any format other than R16_UINT is read as 32-bit indices.
    vkCmdBindIndexBuffer(buffer, resource->Buffer(), offset,
                         view->Format == DXGI_FORMAT_R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

// Fills the tracked slots; BindVertexBuffers records them at the next draw that uses vertex
// buffers. Slots past the end of the array are ignored.
void CommandList::IASetVertexBuffers(UINT startSlot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views)
{
    for (UINT i = 0; i < count && startSlot + i < vertexBuffers.size(); ++i)
    {
        VertexBuffer& slot = vertexBuffers[startSlot + i];
        // The slot is emptied first, so a null view or an address that does not resolve leaves it
        // without a buffer instead of keeping the old one.
        slot = {};
        if (!views || views[i].BufferLocation == 0)
        {
            continue;
        }
        std::uint64_t offset = 0;
        Resource* resource = Owner().Addresses().Resolve(views[i].BufferLocation, offset);
        if (!resource)
        {
            Report("IASetVertexBuffers: the address of slot %u is not inside any buffer", startSlot + i);
            continue;
        }
        slot = {resource->Buffer(), offset, views[i].SizeInBytes, views[i].StrideInBytes};
        // The high-water mark of slots in use. It grows but does not shrink when slots are
        // emptied; BindVertexBuffers passes over the empty ones.
        vertexBufferCount = std::max(vertexBufferCount, startSlot + i + 1);
    }
}

void CommandList::OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL singleRange,
                                     const D3D12_CPU_DESCRIPTOR_HANDLE* depth)
{
    // The attachments of a pass are fixed when it begins, so a pass on the old targets has to end
    // before the new ones are stored.
    EndRendering();
    renderTargetCount = std::min<UINT>(count, D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT);
    for (std::uint32_t i = 0; i < renderTargetCount; ++i)
    {
        // With singleRange the first handle names the start of a run of consecutive heap entries.
        // Otherwise the array holds one handle per target.
        const Descriptor* entry =
            singleRange ? DescriptorHeap::FromCpu(targets[0]) + i : DescriptorHeap::FromCpu(targets[i]);
        // The descriptor is copied, so the application may overwrite the heap entry right after
        // this call, as Direct3D 12 allows for render target views.
        renderTargets[i] = *entry;
    }
    depthStencil = depth ? *DescriptorHeap::FromCpu(*depth) : Descriptor{};
}

// Clears in a short pass of its own, whatever targets are currently set. The whole view is cleared
// by the load operation; rectangles load the old content and then clear inside the pass, so pixels
// outside them survive.
void CommandList::ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT* color, UINT rectCount,
                                        const D3D12_RECT* rects)
{
    const Descriptor& target = *DescriptorHeap::FromCpu(view);
    if (target.kind != DescriptorKind::RenderTarget || !color)
    {
        Report("ClearRenderTargetView: the handle is not a render target view");
        return;
    }
    // Passes cannot nest, so the one shared by draws is closed first. The next draw opens it again
    // and loads what the clear wrote.
    EndRendering();
    VkRenderingAttachmentInfo attachment{};
    attachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    attachment.imageView = target.view;
    attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.loadOp = rectCount == 0 ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    std::memcpy(attachment.clearValue.color.float32, color, 4 * sizeof(float));
    VkRenderingInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    info.renderArea = {{0, 0}, target.extent};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &attachment;
    BeginPass(info);
    if (rectCount > 0)
    {
        const VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, 0, attachment.clearValue};
        std::vector<VkClearRect> clearRects;
        for (UINT i = 0; i < rectCount; ++i)
        {
            clearRects.push_back({{{rects[i].left, rects[i].top},
                                   {static_cast<uint32_t>(rects[i].right - rects[i].left),
                                    static_cast<uint32_t>(rects[i].bottom - rects[i].top)}},
                                  0,
                                  1});
        }
        vkCmdClearAttachments(buffer, 1, &clear, static_cast<uint32_t>(clearRects.size()), clearRects.data());
    }
    EndPass();
}

// Works like the colour clear but treats depth and stencil separately: the aspect that the flags
// leave out is loaded and stored, so its content is kept. Clearing depth alone without rectangles
// gives CLEAR for depth and LOAD for stencil.
void CommandList::ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags,
                                        FLOAT depth, UINT8 stencil, UINT rectCount, const D3D12_RECT* rects)
{
    const Descriptor& target = *DescriptorHeap::FromCpu(view);
    if (target.kind != DescriptorKind::DepthStencil)
    {
        Report("ClearDepthStencilView: the handle is not a depth-stencil view");
        return;
    }
    EndRendering();
    const bool clearDepth = (flags & D3D12_CLEAR_FLAG_DEPTH) != 0;
    const bool clearStencil = (flags & D3D12_CLEAR_FLAG_STENCIL) != 0;
    const bool hasStencil = (target.aspects & VK_IMAGE_ASPECT_STENCIL_BIT) != 0;
    VkRenderingAttachmentInfo depthAttachment{};
    depthAttachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    depthAttachment.imageView = target.view;
    depthAttachment.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depthAttachment.loadOp =
        clearDepth && rectCount == 0 ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    depthAttachment.clearValue.depthStencil = {depth, stencil};
    VkRenderingAttachmentInfo stencilAttachment = depthAttachment;
    stencilAttachment.loadOp =
        clearStencil && rectCount == 0 ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    VkRenderingInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    info.renderArea = {{0, 0}, target.extent};
    info.layerCount = 1;
    info.pDepthAttachment = &depthAttachment;
    info.pStencilAttachment = hasStencil ? &stencilAttachment : nullptr;
    BeginPass(info);
    if (rectCount > 0)
    {
        // Asking for stencil on a format without it would name an aspect the attachment does not
        // have, so that bit is dropped.
        const VkImageAspectFlags aspects = (clearDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : 0) |
                                           (clearStencil && hasStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
        const VkClearAttachment clear{aspects, 0, depthAttachment.clearValue};
        std::vector<VkClearRect> clearRects;
        for (UINT i = 0; i < rectCount; ++i)
        {
            clearRects.push_back({{{rects[i].left, rects[i].top},
                                   {static_cast<uint32_t>(rects[i].right - rects[i].left),
                                    static_cast<uint32_t>(rects[i].bottom - rects[i].top)}},
                                  0,
                                  1});
        }
        // The mask is empty when the flags ask for stencil alone and the view has none. Vulkan
        // does not accept an empty aspect mask, so the command is left out.
        if (aspects != 0)
        {
            vkCmdClearAttachments(buffer, 1, &clear, static_cast<uint32_t>(clearRects.size()),
                                  clearRects.data());
        }
    }
    EndPass();
}

// Every graphics pipeline takes these states as dynamic, so they hold across pipeline bindings: their setters
// record a change at once, and only the defaults of a fresh list are recorded here, before its first draw.
void CommandList::ApplyDynamicState()
{
    // There is no default viewport or scissor to record, so these two are skipped until a setter
    // has supplied one.
    if (hasViewport)
    {
        vkCmdSetViewport(buffer, 0, 1, &viewport);
    }
    if (hasScissor)
    {
        vkCmdSetScissor(buffer, 0, 1, &scissor);
    }
    vkCmdSetPrimitiveTopology(buffer, topology);
    vkCmdSetBlendConstants(buffer, blendFactor.data());
    vkCmdSetStencilReference(buffer, VK_STENCIL_FACE_FRONT_AND_BACK, stencilRef);
    dynamicStateRecorded = true;
}

// Binds the vertex buffers that differ from those bound, with their strides; the bound pipeline takes strides
// as dynamic state.
void CommandList::BindVertexBuffers()
{
    for (std::uint32_t i = 0; i < vertexBufferCount; ++i)
    {
        const VertexBuffer& slot = vertexBuffers[i];
        VertexBuffer& bound = boundVertexBuffers[i];
        // The copies in boundVertexBuffers count only while the strides are valid; after a
        // pipeline with static strides every used slot is bound again even if nothing changed.
        const bool same = vertexStridesBound && slot.buffer == bound.buffer && slot.offset == bound.offset &&
                          slot.size == bound.size && slot.stride == bound.stride;
        if (slot.buffer == VK_NULL_HANDLE || same)
        {
            continue;
        }
        vkCmdBindVertexBuffers2(buffer, i, 1, &slot.buffer, &slot.offset, &slot.size, &slot.stride);
        // Remembered so that the next draw skips this slot. If one of three slots changes between
        // two draws, the second draw records one bind.
        bound = slot;
    }
    vertexStridesBound = true;
}

// Brings the command buffer in line with the tracked state before a draw. False means the draw
// must be skipped, either because the pipeline or root signature is missing or because the
// descriptor sets could not be allocated.
bool CommandList::PrepareDraw()
{
    static bool reported = false;
    if (!pipeline || pipeline->BindPoint() != VK_PIPELINE_BIND_POINT_GRAPHICS || !graphics.signature)
    {
        ReportOnce(reported, "a draw without a graphics pipeline state and root signature is skipped");
        return false;
    }
    BeginRendering();
    // Compares Vulkan handles, so setting the same pipeline again, or switching away and back
    // between draws, records no bind.
    if (boundGraphics != pipeline->Pipeline())
    {
        vkCmdBindPipeline(buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->Pipeline());
        boundGraphics = pipeline->Pipeline();
        if (!pipeline->UsesVertexBuffers())
        {
            // Its strides are static: binding it leaves the dynamic strides undefined.
            vertexStridesBound = false;
            // Emptied together with the flag, so that no stale entry passes for a bound buffer
            // later.
            boundVertexBuffers = {};
        }
    }
    if (!dynamicStateRecorded)
    {
        ApplyDynamicState();
    }
    if (pipeline->UsesVertexBuffers())
    {
        BindVertexBuffers();
    }
    return FlushRoot(graphics, *pipeline);
}

// The compute counterpart of PrepareDraw. The shared pass is ended because Vulkan does not allow a
// dispatch inside one. The graphics pipeline stays bound, since Vulkan keeps the two bind points
// apart.
bool CommandList::PrepareDispatch()
{
    static bool reported = false;
    if (!pipeline || pipeline->BindPoint() != VK_PIPELINE_BIND_POINT_COMPUTE || !compute.signature)
    {
        ReportOnce(reported, "a dispatch without a compute pipeline state and root signature is skipped");
        return false;
    }
    EndRendering();
    if (boundCompute != pipeline->Pipeline())
    {
        vkCmdBindPipeline(buffer, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->Pipeline());
        boundCompute = pipeline->Pipeline();
    }
    return FlushRoot(compute, *pipeline);
}

// Writes and binds the descriptor sets for the current root arguments. Nothing is done while the
// arguments are unchanged and the layout is the one last bound, so draws that change neither reuse
// their sets. A failure leaves the state as it was, and the next draw or dispatch tries again.
bool CommandList::FlushRoot(RootState& state, const PipelineState& bound)
{
    const PipelineLayout& layout = bound.Layout();
    // A pipeline with another layout needs new sets even when the arguments are the same, because
    // its slots may map them to other sets and bindings.
    if (!state.dirty && state.boundLayout == layout.layout)
    {
        return true;
    }
    if (layout.sets.empty())
    {
        state.dirty = false;
        state.boundLayout = layout.layout;
        return true;
    }
    if (!AllocateRootSets(layout))
    {
        return false;
    }
    // Scratch arrays kept by the list, so that a draw allocates nothing; the writes point into them.
    std::size_t elements = 0;
    for (const BindingSlot& slot : layout.slots)
    {
        elements += slot.count;
    }
    // The arrays get their full size before the first slot is written. The writes hold pointers
    // into them, so growing them inside the loop below could move the memory and leave those
    // pointers dangling.
    scratch.images.resize(elements);
    scratch.buffers.resize(elements);
    scratch.texels.resize(elements);
    scratch.writes.clear();
    std::size_t next = 0;
    for (const BindingSlot& slot : layout.slots)
    {
        if (!WriteRootSlot(state, slot, next))
        {
            return false;
        }
        // Gives each slot its own run of elements. Slots of 1, 4 and 2 descriptors start at 0, 1
        // and 5, for 7 elements in total.
        next += slot.count;
    }
    vkUpdateDescriptorSets(Owner().Vulkan().Handle(), static_cast<uint32_t>(scratch.writes.size()),
                           scratch.writes.data(), 0, nullptr);
    vkCmdBindDescriptorSets(buffer, bound.BindPoint(), layout.layout, 0,
                            static_cast<uint32_t>(scratch.sets.size()), scratch.sets.data(), 0, nullptr);
    state.dirty = false;
    state.boundLayout = layout.layout;
    return true;
}

// Takes new sets for each flush instead of rewriting the old ones, because commands already
// recorded still refer to those and would see the change. The scratch vector holds them in the
// layout's set order, which WriteRootSlot and the bind in FlushRoot rely on.
bool CommandList::AllocateRootSets(const PipelineLayout& layout)
{
    scratch.sets.resize(layout.sets.size());
    for (std::size_t i = 0; i < scratch.sets.size(); ++i)
    {
        scratch.sets[i] = allocator->AllocateSet(layout.sets[i]);
        if (scratch.sets[i] == VK_NULL_HANDLE)
        {
            return false;
        }
    }
    return true;
}

// One binding's descriptors, from scratch element `first` on. Every element starts as the null
// stand-in of its type, so an unset or mismatched argument reads zeros.
bool CommandList::WriteRootSlot(const RootState& state, const BindingSlot& slot, std::size_t first)
{
    static bool mismatchReported = false;
    const NullResources& nulls = Owner().Nulls();
    // The slot's index comes from the pipeline's layout and the arguments from the bound root
    // signature, so the two must agree on the parameters.
    const RootArgument& argument = state.arguments[slot.rootIndex];
    for (std::uint32_t element = 0; element < slot.count; ++element)
    {
        VkDescriptorImageInfo& image = scratch.images[first + element];
        VkDescriptorBufferInfo& bufferInfo = scratch.buffers[first + element];
        VkBufferView& texel = scratch.texels[first + element];
        BindNulls(nulls, slot, NullFormat::Float, image, bufferInfo, texel);
        if (slot.source == BindingSource::RootConstants)
        {
            if (!WriteRootConstants(argument, bufferInfo))
            {
                return false;
            }
            continue;
        }
        if (slot.source == BindingSource::RootDescriptor)
        {
            WriteRootDescriptor(slot, argument, bufferInfo);
            continue;
        }
        if (argument.value == 0)
        {
            continue;
        }
        // The handle points at the table's first heap entry. For a table that starts at entry 10,
        // a slot with tableOffset 3 reads entry 15 for its element 2.
        const Descriptor& entry = DescriptorHeap::FromGpu({argument.value})[slot.tableOffset + element];
        if (kCheckDescriptorReads)
        {
            // Insertion keeps the first copy of an entry, so later reads are compared with what
            // the list saw first. The name first is the insertion result here and hides the
            // parameter within this block.
            const auto [read, first] = descriptorReads.try_emplace(&entry, entry);
            descriptorChangedWhileRecording |= !first && !SameBinding(read->second, entry);
        }
        if (entry.isNull)
        {
            BindNulls(nulls, slot, entry.nullFormat, image, bufferInfo, texel);
            continue;
        }
        if (entry.kind == DescriptorKind::Empty)
        {
            continue;
        }
        if (!BindTableEntry(slot, entry, image, bufferInfo, texel))
        {
            ReportOnce(mismatchReported,
                       "a descriptor does not match the kind of resource the shader declares; "
                       "zeros are bound instead");
        }
    }
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = scratch.sets[slot.set];
    write.dstBinding = slot.binding;
    write.descriptorCount = slot.count;
    write.descriptorType = slot.type;
    // All three arrays are passed whatever the type is; Vulkan picks the one that belongs to
    // descriptorType and ignores the others.
    write.pImageInfo = &scratch.images[first];
    write.pBufferInfo = &scratch.buffers[first];
    write.pTexelBufferView = &scratch.texels[first];
    scratch.writes.push_back(write);
    return true;
}

// Root constants are a uniform buffer in the allocator's ring memory, at least 16 bytes and
// rounded up to whole 16-byte rows.
bool CommandList::WriteRootConstants(const RootArgument& argument, VkDescriptorBufferInfo& info)
{
    const VkDeviceSize alignment = Owner().Vulkan().Properties().limits.minUniformBufferOffsetAlignment;
    UploadSlice slice;
    // The minimum keeps the slice from being empty or tiny: a single constant is 4 bytes and still
    // gets 16.
    const VkDeviceSize size = std::max<VkDeviceSize>(argument.constants.size() * 4, 16);
    if (FAILED(allocator->AllocateUpload(size, alignment, slice)))
    {
        return false;
    }
    // Copied at the time of the draw, so the application may change the constants afterwards
    // without touching draws already recorded.
    std::memcpy(slice.data, argument.constants.data(), argument.constants.size() * 4);
    info = {slice.buffer, slice.offset, (size + 15) / 16 * 16};
    return true;
}

// A root descriptor's GPU address reaches to the end of its buffer (a uniform buffer no further
// than Vulkan's range limit); an address that resolves to no buffer, or to an offset Vulkan cannot
// bind, keeps the null stand-in.
void CommandList::WriteRootDescriptor(const BindingSlot& slot, const RootArgument& argument,
                                      VkDescriptorBufferInfo& info)
{
    Device& device = Owner();
    std::uint64_t offset = 0;
    Resource* resource = argument.value ? device.Addresses().Resolve(argument.value, offset) : nullptr;
    if (!resource)
    {
        return;
    }
    const VkDeviceSize alignment = device.BufferOffsetAlignment();
    // With an alignment of 64, an offset of 128 is accepted while 100 leaves 36 over and is
    // refused.
    if (offset % alignment != 0)
    {
        Report("root descriptor address 0x%llx is %llu bytes into its buffer, not a multiple of the device's "
               "%llu-byte buffer offset alignment; the shader reads zeros instead",
               static_cast<unsigned long long>(argument.value), static_cast<unsigned long long>(offset),
               static_cast<unsigned long long>(alignment));
        return;
    }
    const VkDeviceSize remaining = resource->GetDescConst().Width - offset;
    const VkDeviceSize maxUniformRange = device.Vulkan().Properties().limits.maxUniformBufferRange;
    // For an address 256 bytes into a 65536-byte buffer the range is 65280. A uniform buffer is
    // cut to the device limit on top of that; a storage buffer is not.
    info = {resource->Buffer(), offset,
            slot.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER ? std::min(remaining, maxUniformRange)
                                                           : remaining};
}

void CommandList::DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance)
{
    if (PrepareDraw())
    {
        // The stages are added only for draws that are really recorded; a skipped one leaves the
        // mask as it is, apart from what opening a pass may already have added.
        usedStages |= kDrawStages;
        vkCmdDraw(buffer, vertexCount, instanceCount, startVertex, startInstance);
    }
}

void CommandList::DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                                       UINT startInstance)
{
    if (PrepareDraw())
    {
        usedStages |= kDrawStages;
        vkCmdDrawIndexed(buffer, indexCount, instanceCount, startIndex, baseVertex, startInstance);
    }
}

void CommandList::Dispatch(UINT x, UINT y, UINT z)
{
    if (PrepareDispatch())
    {
        usedStages |= VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
        vkCmdDispatch(buffer, x, y, z);
    }
}

// Debug markers and events are accepted and dropped. Nothing is counted, so an unpaired BeginEvent
// or EndEvent has no effect.
void CommandList::SetMarker(UINT, const void*, UINT) {}

void CommandList::BeginEvent(UINT, const void*, UINT) {}

void CommandList::EndEvent() {}

void CommandList::OnNameChanged()
{
    // Names the command buffer that the list holds at the moment of the call, so that Vulkan
    // debugging tools can show it.
    Owner().Vulkan().SetObjectName(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(buffer),
                                   GetDebugName().c_str());
}

// What the system never calls.

void CommandList::CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                            const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64, D3D12_TILE_COPY_FLAGS)
{
    // This method and those below hand their interface and method name to NotImplemented. They
    // record no Vulkan command themselves and change no tracked state, so usedStages and an open
    // pass stay as they were.
    NotImplemented("ID3D12GraphicsCommandList::CopyTiles");
}

void CommandList::ExecuteBundle(ID3D12GraphicsCommandList*)
{
    NotImplemented("ID3D12GraphicsCommandList::ExecuteBundle");
}

void CommandList::SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*)
{
    NotImplemented("ID3D12GraphicsCommandList::SOSetTargets");
}

void CommandList::ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                               ID3D12Resource*, const UINT*, UINT, const D3D12_RECT*)
{
    NotImplemented("ID3D12GraphicsCommandList::ClearUnorderedAccessViewUint");
}

void CommandList::ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                ID3D12Resource*, const FLOAT*, UINT, const D3D12_RECT*)
{
    NotImplemented("ID3D12GraphicsCommandList::ClearUnorderedAccessViewFloat");
}

void CommandList::DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*)
{
    NotImplemented("ID3D12GraphicsCommandList::DiscardResource");
}

void CommandList::BeginQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT)
{
    NotImplemented("ID3D12GraphicsCommandList::BeginQuery");
}

void CommandList::EndQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT)
{
    NotImplemented("ID3D12GraphicsCommandList::EndQuery");
}

void CommandList::ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT, UINT, ID3D12Resource*, UINT64)
{
    NotImplemented("ID3D12GraphicsCommandList::ResolveQueryData");
}

void CommandList::SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP)
{
    NotImplemented("ID3D12GraphicsCommandList::SetPredication");
}

void CommandList::ExecuteIndirect(ID3D12CommandSignature*, UINT, ID3D12Resource*, UINT64, ID3D12Resource*,
                                  UINT64)
{
    NotImplemented("ID3D12GraphicsCommandList::ExecuteIndirect");
}

void CommandList::AtomicCopyBufferUINT(ID3D12Resource*, UINT64, ID3D12Resource*, UINT64, UINT,
                                       ID3D12Resource* const*, const D3D12_SUBRESOURCE_RANGE_UINT64*)
{
    NotImplemented("ID3D12GraphicsCommandList1::AtomicCopyBufferUINT");
}

void CommandList::AtomicCopyBufferUINT64(ID3D12Resource*, UINT64, ID3D12Resource*, UINT64, UINT,
                                         ID3D12Resource* const*, const D3D12_SUBRESOURCE_RANGE_UINT64*)
{
    NotImplemented("ID3D12GraphicsCommandList1::AtomicCopyBufferUINT64");
}

void CommandList::OMSetDepthBounds(FLOAT, FLOAT)
{
    NotImplemented("ID3D12GraphicsCommandList1::OMSetDepthBounds");
}

void CommandList::SetSamplePositions(UINT, UINT, D3D12_SAMPLE_POSITION*)
{
    NotImplemented("ID3D12GraphicsCommandList1::SetSamplePositions");
}

void CommandList::ResolveSubresourceRegion(ID3D12Resource*, UINT, UINT, UINT, ID3D12Resource*, UINT,
                                           D3D12_RECT*, DXGI_FORMAT, D3D12_RESOLVE_MODE)
{
    NotImplemented("ID3D12GraphicsCommandList1::ResolveSubresourceRegion");
}

void CommandList::SetViewInstanceMask(UINT)
{
    NotImplemented("ID3D12GraphicsCommandList1::SetViewInstanceMask");
}

void CommandList::WriteBufferImmediate(UINT, const D3D12_WRITEBUFFERIMMEDIATE_PARAMETER*,
                                       const D3D12_WRITEBUFFERIMMEDIATE_MODE*)
{
    NotImplemented("ID3D12GraphicsCommandList2::WriteBufferImmediate");
}

} // namespace d3d12vk
