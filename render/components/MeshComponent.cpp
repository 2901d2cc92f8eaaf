#include "render/components/MeshComponent.h"

#include "actors/XmlValues.h"
#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/Device.h"
#include "d3d12/TextureLoader.h"
#include "platform/win32/WideText.h"
#include "render/RenderContext.h"
#include "render/model/ImportModel.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <unordered_map>
#include <utility>

namespace
{

// The imported trees by model path, and how many mesh components use each. Both live for the process.
struct ModelCache
{
    std::unordered_map<std::string, std::shared_ptr<SceneNode>> roots;
    std::unordered_map<std::string, int32_t> usageCounts;
};

ModelCache& Cache()
{
    static ModelCache cache;
    return cache;
}

// Records the import on the copy queue and waits for it, so the meshes are complete before any node is
// drawn. A model that throws (a corrupt texture, a file-system failure) counts as one that cannot be read.
std::shared_ptr<SceneNode> ImportOnCopyQueue(Device& device, const std::string& path, bool invertNormalY)
{
    CommandQueue& copyQueue = device.GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
    const std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
    std::shared_ptr<SceneNode> root;
    try
    {
        std::string failure;
        root = ImportModel(*commandList, WideFromNarrow(path), invertNormalY, &failure);
        if (!root)
        {
            std::cerr << "MeshComponent: the model '" << path << "' could not be read ("
                      << (failure.empty() ? "no reason given" : failure) << "); the actor has no mesh\n";
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "MeshComponent: importing the model '" << path << "' failed (" << error.what()
                  << "); the actor has no mesh\n";
    }
    // What was recorded before a failure is still executed: the list has to go back to its queue.
    copyQueue.ExecuteCommandList(commandList);
    copyQueue.Flush();
    // The textures it decoded are kept with their mips for the next start; a failure there costs that start
    // only the decoding.
    try
    {
        TextureLoader::WriteCacheEntries(device);
    }
    catch (const std::exception& error)
    {
        std::cerr << "MeshComponent: the texture cache of the model '" << path << "' was not written ("
                  << error.what() << ")\n";
    }
    return root;
}

} // namespace

MeshComponent::~MeshComponent()
{
    QueueDestroyEvent();
    meshNode.reset();
    if (usedModel)
    {
        ReleaseModel(*usedModel);
    }
}

bool MeshComponent::InitDerived(pugi::xml_node element)
{
    instanced = false;
    invertNormalY = false;
    std::string path;
    ReadXmlFlag(element, "IsInstanced", instanced);
    ReadXmlFlag(element, "IsInvYNormalTexture", invertNormalY);
    ReadXmlText(element, "Mesh", path);
    meshPath = path;
    if (path.empty())
    {
        return false;
    }
    modelDirectory = std::filesystem::path(path).parent_path().string();
    return LoadMesh(path, instanced, invertNormalY);
}

pugi::xml_node MeshComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlText(element, "Mesh", meshPath);
    WriteXmlFlag(element, "IsInstanced", instanced);
    WriteXmlFlag(element, "IsInvYNormalTexture", invertNormalY);
    return element;
}

bool MeshComponent::LoadMesh(const std::string& path, bool instanced, bool invertNormalY)
{
    // The earlier use (an override's second Init) is given up only after the new one is counted, so an
    // override naming the same model keeps it in the cache instead of importing it again.
    const std::optional<std::string> previousModel = std::exchange(usedModel, std::nullopt);
    meshNode.reset();

    const std::shared_ptr<D3DRenderer12> renderer = RenderContext::GetRenderer();
    if (const std::shared_ptr<Device> device = renderer ? renderer->GetDevice() : nullptr)
    {
        ModelCache& cache = Cache();
        auto cached = cache.roots.find(path);
        if (cached == cache.roots.end())
        {
            cached = cache.roots.emplace(path, ImportOnCopyQueue(*device, path, invertNormalY)).first;
        }
        meshNode = CloneMeshTree(cached->second, instanced);
        ++cache.usageCounts[path];
        usedModel = path;
    }
    // Without a renderer (tests of the bookkeeping, or before the engine installs one) there is nothing to
    // upload the model to: the node stays empty and no use is counted.

    if (previousModel)
    {
        ReleaseModel(*previousModel);
    }
    return true;
}

std::shared_ptr<SceneNode> MeshComponent::CloneMeshTree(const std::shared_ptr<SceneNode>& source,
                                                        bool instanced)
{
    if (!source)
    {
        return nullptr;
    }
    auto clone = std::make_shared<MeshNode>(source->GetName(), source->GetToWorld());
    if (const auto sourceMeshes = std::dynamic_pointer_cast<MeshNode>(source))
    {
        for (const std::shared_ptr<Mesh>& mesh : sourceMeshes->GetMeshes())
        {
            clone->AddMesh(mesh);
        }
    }
    clone->SetInstanced(instanced);
    for (const std::shared_ptr<SceneNode>& child : source->GetChildren())
    {
        clone->AddChild(CloneMeshTree(child, instanced));
    }
    return clone;
}

void MeshComponent::AttachNode()
{
    GetSceneNode()->AddChild(meshNode);
}

void MeshComponent::OnTick(const GameTimerDelta& delta)
{
    (void)delta;
    if (IsModified() && meshNode)
    {
        meshNode->SetFlag(SceneNodeFlag::kMeshData);
    }
}

bool MeshComponent::IsModelCached(const std::string& path)
{
    return Cache().roots.contains(path);
}

std::shared_ptr<SceneNode> MeshComponent::GetCachedModel(const std::string& path)
{
    const auto found = Cache().roots.find(path);
    return found == Cache().roots.end() ? nullptr : found->second;
}

int32_t MeshComponent::GetModelUsageCount(const std::string& path)
{
    const auto found = Cache().usageCounts.find(path);
    return found == Cache().usageCounts.end() ? 0 : found->second;
}

void MeshComponent::ReleaseModel(const std::string& path)
{
    ModelCache& cache = Cache();
    if (--cache.usageCounts[path] <= 0)
    {
        cache.usageCounts.erase(path);
        cache.roots.erase(path);
    }
}
