/*
 * Turns the live scene into a FrameDescription, a plain record of one frame that refers to meshes
 * and textures by file. DescribeFrame copies the view, fog, lights and shadow settings first, then
 * walks the single mesh nodes and after them the instancing groups. For the draws it asks a
 * Describer for indices, which adds a mesh, material or texture to the frame when it first meets
 * it and returns the known index later. Whether shadows are enabled is settled before the walks,
 * because both of them read it.
 */
#include "FrameDescriber.h"

#include "d3d12/Texture.h"
#include "image/FormatUtil.h"
#include "platform/d3d12vk/Resource.h"
#include "platform/win32/WideText.h"
#include "render/LightManager.h"
#include "render/MeshDraw.h"
#include "render/MeshManager.h"
#include "render/Scene.h"
#include "render/ShadowManager.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"
#include "scene/BasicCameraNode.h"
#include "scene/IVisitor.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <filesystem>
#include <map>

namespace
{
// The non-instanced mesh nodes in the order the scene visitors meet them.
class MeshNodeCollector : public IVisitor
{
public:
    // Other node types fail the cast and are passed over. Instanced nodes are left out because
    // DescribeFrame takes them from the mesh manager's groups; collecting them here too would draw
    // them twice.
    void Visit(const std::shared_ptr<SceneNode>& node) override
    {
        const auto mesh = std::dynamic_pointer_cast<MeshNode>(node);
        if (mesh && !mesh->IsInstanced())
            nodes.push_back(mesh);
    }
    std::vector<std::shared_ptr<MeshNode>> nodes;
};

// Hands out indices into the lists of the frame it was given. Entries are only appended, so an
// index stays valid once returned. It keeps a reference, so the frame has to outlive it.
class Describer
{
public:
    explicit Describer(FrameDescription& frame) : frame(frame) {}

    // Identity is the mesh pointer, so nodes that share a mesh share an entry, named after the
    // node that was met first. The slot must be below the node's mesh count.
    uint32_t MeshIndex(const MeshNode& node, uint32_t slot)
    {
        const Mesh* mesh = node.GetMeshes()[slot].get();
        const auto found = meshes.find(mesh);
        if (found != meshes.end())
            return found->second;
        const std::string& name = node.GetName();
        const std::string model = ModelOf(name);
        // What follows the model path in the name is the node's own name in that model.
        frame.meshes.push_back({model, name.substr(model.size()), slot});
        return meshes[mesh] = static_cast<uint32_t>(frame.meshes.size() - 1);
    }

    // Materials are told apart by pointer, not by content: two equal materials get two entries. A
    // null material gives -1, the value FrameDraw uses for none.
    int32_t MaterialIndex(const std::shared_ptr<Material>& material)
    {
        if (!material)
            return -1;
        const auto found = materials.find(material.get());
        if (found != materials.end())
            return found->second;
        MaterialSource source;
        source.properties = material->GetMaterialProperties();
        // The order of the checks matters: an empty slot is none even at the shadow slot, and a
        // filled shadow slot must not reach TextureIndex, which would look for a file name.
        for (uint32_t slot = 0; slot < kFrameTextureSlots; ++slot)
        {
            const std::shared_ptr<Texture> texture = material->GetTexture(static_cast<TextureType>(slot));
            if (!texture)
                source.textures[slot] = kNoTexture;
            else if (slot == kFrameShadowSlot)
                source.textures[slot] = kShadowMapTexture;
            else
                source.textures[slot] = TextureIndex(*texture);
        }
        frame.materials.push_back(source);
        return materials[material.get()] = static_cast<int32_t>(frame.materials.size() - 1);
    }

private:
    // Compares file and sRGB flag, so the same file used once as colour and once as plain data
    // gets two entries, while two texture objects of one file and kind share one.
    int32_t TextureIndex(const Texture& texture)
    {
        const TextureSource source{FileOf(texture), IsSRGB(texture.GetD3D12ResourceDesc().Format)};
        for (size_t i = 0; i < frame.textures.size(); ++i)
        {
            if (frame.textures[i].file == source.file && frame.textures[i].sRGB == source.sRGB)
                return static_cast<int32_t>(i);
        }
        frame.textures.push_back(source);
        return static_cast<int32_t>(frame.textures.size() - 1);
    }

    // A texture made again from a file loaded before shares the first one's resource but not its name; the
    // resource keeps the name it was given.
    static std::string FileOf(const Texture& texture)
    {
        if (!texture.GetName().empty())
            return NarrowFromWide(texture.GetName());
        // The cast is valid only while the textures' resources are made by d3d12vk; a null pointer
        // stays null and is caught below.
        const auto* resource = static_cast<const d3d12vk::Resource*>(texture.GetD3D12Resource().Get());
        if (!resource || resource->GetDebugName().empty())
            throw std::runtime_error("a material's texture has no file name");
        return resource->GetDebugName();
    }

    // The import names a node "<model path><node name>": the longest leading part that is a file.
    std::string ModelOf(const std::string& nodeName)
    {
        // Models found before are tried first, which saves the disk checks for further nodes of
        // the same model.
        for (const std::string& known : models)
        {
            if (nodeName.starts_with(known))
                return known;
        }
        // Tries the whole name and drops one character at a time. If a/b.obj is a file,
        // a/b.objRoot is tried at lengths 11, 10, 9 and 8 and matches at 7.
        for (size_t length = nodeName.size(); length > 0; --length)
        {
            // The overload with an error code reports a failed check as no file instead of
            // throwing.
            std::error_code error;
            const std::string candidate = nodeName.substr(0, length);
            if (std::filesystem::is_regular_file(candidate, error))
            {
                models.push_back(candidate);
                return candidate;
            }
        }
        throw std::runtime_error("no model file behind the mesh node \"" + nodeName + "\"");
    }

    FrameDescription& frame;
    // Raw pointers serve as keys, so the scene must keep its meshes and materials alive while the
    // Describer is in use.
    std::map<const Mesh*, uint32_t> meshes;
    std::map<const Material*, int32_t> materials;
    std::vector<std::string> models;
};
} // namespace

FrameDescription DescribeFrame(const Scene& scene, const BasicCameraNode& camera,
                               const FrameViewSettings& settings)
{
    FrameDescription frame;
    frame.width = settings.width;
    frame.height = settings.height;
    frame.background = settings.background;
    frame.timer = settings.timer;
    frame.view = camera.GetView();
    frame.projection = camera.GetProjection();
    frame.nearZ = camera.GetNear();
    frame.farZ = camera.GetFar();
    frame.fogColor = scene.GetFogColor();
    frame.fogStart = scene.GetFogStart();
    frame.fogRange = scene.GetFogRange();
    const LightManager& lights = *scene.GetLightManager();
    frame.pointLights = lights.GetPointLights();
    frame.spotLights = lights.GetSpotLights();
    frame.directionalLights = lights.GetDirectionalLights();

    const ShadowManager& shadows = *scene.GetShadowManager();
    const std::shared_ptr<ShadowCameraNode> shadowCamera = shadows.GetShadowCamera();
    const std::shared_ptr<Texture> shadowMap = shadows.GetShadowMap();
    // When this is false the other shadow fields keep their defaults and both shadow draw lists
    // stay empty.
    frame.shadow.enabled = shadowCamera && shadowMap && shadowMap->IsValid();
    if (frame.shadow.enabled)
    {
        frame.shadow.view = shadowCamera->GetView();
        frame.shadow.projection = shadowCamera->GetProjection();
        frame.shadow.transform = shadowCamera->GetShadowTransform();
        frame.shadow.width = static_cast<uint32_t>(shadowCamera->GetWidth());
        frame.shadow.height = static_cast<uint32_t>(shadowCamera->GetHeight());
        frame.shadow.depthBias = shadowCamera->GetDepthBias();
        frame.shadow.depthBiasClamp = shadowCamera->GetDepthBiasClamp();
        frame.shadow.slopeScaledDepthBias = shadowCamera->GetSlopeScaledDepthBias();
        // Taken from the z extent of the camera's bounding box, unlike the main view, which asks
        // the camera for its far distance.
        frame.shadow.farZ = shadowCamera->GetBoundingBox().Extents.z;
        const D3D12_VIEWPORT& viewport = shadows.GetViewport();
        frame.shadow.viewport = {viewport.TopLeftX, viewport.TopLeftY, viewport.Width,
                                 viewport.Height,   viewport.MinDepth, viewport.MaxDepth};
    }

    Describer describer(frame);
    MeshNodeCollector collector;
    // Without a root or a default group there are simply no single draws; the instancing groups
    // are still described.
    if (const std::shared_ptr<SceneNode> group =
            scene.GetRoot() ? scene.GetRoot()->GetDefaultGroup() : nullptr)
        group->Accept(collector);
    for (const std::shared_ptr<MeshNode>& node : collector.nodes)
    {
        // The meshes of a node share its model matrix, so it is worked out once per node.
        const Mat4 model = InstanceModelMatrix(*node);
        for (uint32_t slot = 0; slot < node->GetMeshes().size(); ++slot)
        {
            const std::shared_ptr<Material>& material = node->GetMeshes()[slot]->GetMaterial();
            FrameDraw draw;
            draw.mesh = describer.MeshIndex(*node, slot);
            draw.model = model;
            // Pushed before the material is set, so shadow draws keep material -1. Transparent
            // meshes and those without a material are recorded here too, though the lit list
            // leaves them out.
            if (frame.shadow.enabled)
                frame.shadowDraws.push_back(draw);
            if (material && !IsTransparent(*material))
            {
                draw.material = describer.MaterialIndex(material);
                frame.litDraws.push_back(draw);
            }
        }
    }

    MeshManager& meshManager = *scene.GetMeshManager();
    const auto& views = meshManager.GetInstanceViews();
    for (const auto& [name, nodes] : meshManager.GetGroups())
    {
        // A skipped group adds no entry and takes no index: if the second of three is skipped, the
        // others become groups 0 and 1.
        const auto view = views.find(name);
        if (nodes.empty() || !nodes.front() || view == views.end() || !view->second)
            continue;
        InstanceGroupRecords records;
        records.records = meshManager.GetInstanceData().at(name);
        records.visible = meshManager.GetVisibleInstances()[name];
        // Has to be read before the move below, which leaves the visible list in an unspecified
        // state.
        const uint32_t instances = static_cast<uint32_t>(records.visible.size());
        frame.groups.push_back(std::move(records));
        // The first node stands for the whole group: meshes and materials come from it. The draws
        // keep an identity model matrix and point to the group's records instead.
        const MeshNode& first = *nodes.front();
        for (uint32_t slot = 0; slot < first.GetMeshes().size(); ++slot)
        {
            const std::shared_ptr<Material>& material = first.GetMeshes()[slot]->GetMaterial();
            FrameDraw draw;
            draw.mesh = describer.MeshIndex(first, slot);
            draw.group = static_cast<int32_t>(frame.groups.size() - 1);
            // May be 0 when the visible list is empty; the draw is recorded all the same.
            draw.instances = instances;
            if (frame.shadow.enabled)
                frame.shadowInstancedDraws.push_back(draw);
            if (material && !IsTransparent(*material))
            {
                draw.material = describer.MaterialIndex(material);
                frame.litInstancedDraws.push_back(draw);
            }
        }
    }
    return frame;
}
