#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "math/Bounding.h"
#include "scene/SceneNode.h"

// Defined by the model import. A node only needs a mesh's bounds, in the node's own space.
class Mesh;

template <class M>
concept BoundedMesh = requires(const M& mesh)
{
    {
        mesh.GetBoundingBox()
        } -> std::convertible_to<BoundingBox>;
};

// A node that draws meshes. Instanced nodes are drawn through the scene's mesh manager rather than by the
// tree walk.
class MeshNode : public SceneNode
{
public:
    MeshNode(std::string name, const Mat4& toWorld, const std::optional<Mat4>& fromWorld = std::nullopt);

    // Restoring the device stops here: whatever hangs below a mesh node is not reached.
    int32_t OnRestore() override;

    // Appends mesh and grows the model box to cover every mesh of the node. False for an empty mesh and for
    // one already in the list. The mesh's type has to be complete where this is called.
    template <BoundedMesh M> bool AddMesh(const std::shared_ptr<M>& mesh)
    {
        return mesh && AddMeshWithBox(mesh, mesh->GetBoundingBox());
    }
    const std::vector<std::shared_ptr<Mesh>>& GetMeshes() const { return meshes; }

    bool IsInstanced() const { return instanced; }
    void SetInstanced(bool newInstanced) { instanced = newInstanced; }

private:
    bool AddMeshWithBox(std::shared_ptr<Mesh> mesh, const BoundingBox& box);

    std::vector<std::shared_ptr<Mesh>> meshes;
    // Kept beside the meshes so the model box can be rebuilt without reaching into Mesh.
    std::vector<BoundingBox> meshBoxes;
    bool instanced = false;
};
