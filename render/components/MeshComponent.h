#pragma once

#include "render/components/BaseSceneNodeComponent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Shows a model file under the actor's node. Each model path is imported once per process and kept in a
// cache with a usage count; every component draws its own clone of the imported tree, sharing the meshes.
class MeshComponent final : public BaseSceneNodeComponent
{
public:
    inline static const std::string kName{"MeshComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("MeshComponent");

    MeshComponent() = default;
    // Queues EvtData_Destroy_Scene_Component, then gives up this component's use of its model: the cached
    // tree goes with the last use.
    ~MeshComponent() override;

    const std::string& GetName() const override { return kName; }
    // Mesh, IsInstanced and IsInvYNormalTexture as Init read them.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;

    // Imports the model unless the cache holds it (an import that fails or throws is cached as empty, so it
    // is tried once), clones it into the mesh node and counts the use. Always true: a model that cannot be
    // read leaves the mesh node empty and the actor without a picture. Without a renderer nothing is
    // imported or counted and the mesh node stays empty.
    bool LoadMesh(const std::string& path, bool instanced, bool invertNormalY);
    // A copy of the tree's nodes that shares their meshes; empty for an empty source.
    static std::shared_ptr<SceneNode> CloneMeshTree(const std::shared_ptr<SceneNode>& source, bool instanced);

    const std::shared_ptr<SceneNode>& GetMeshNode() const { return meshNode; }
    const std::string& GetMeshPath() const { return meshPath; }
    const std::string& GetModelDirectory() const { return modelDirectory; }
    bool IsInstanced() const { return instanced; }
    bool IsInvertNormalY() const { return invertNormalY; }

    // The cache as the class keeps it: whether the path has an entry (possibly an empty tree), the tree, and
    // the number of components using it (0 without an entry).
    static bool IsModelCached(const std::string& path);
    static std::shared_ptr<SceneNode> GetCachedModel(const std::string& path);
    static int32_t GetModelUsageCount(const std::string& path);

protected:
    // Reads Mesh (required), IsInstanced and IsInvYNormalTexture; the flags fall back to false, not to the
    // values of an earlier Init.
    bool InitDerived(pugi::xml_node element) override;
    void AttachNode() override;
    void OnTick(const GameTimerDelta& delta) override;

private:
    // Gives up one use of the model; the cache lets the tree go with the last.
    static void ReleaseModel(const std::string& path);

    std::string meshPath;
    std::string modelDirectory;
    bool instanced = false;
    bool invertNormalY = false;
    std::shared_ptr<SceneNode> meshNode;
    // The path whose use this component counted. A second Init (an override) gives the first use up, so
    // each component holds at most one.
    std::optional<std::string> usedModel;
};
