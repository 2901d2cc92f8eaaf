#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "math/Bounding.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class IVisitor;

// Change bits a node collects between frames; the renderer reads and clears them.
namespace SceneNodeFlag
{
constexpr uint32_t kLightData = 1;
constexpr uint32_t kMeshData = 2;
constexpr uint32_t kTransform = 4;
constexpr uint32_t kCamera = 8;
constexpr uint32_t kAll = kLightData | kMeshData | kTransform | kCamera;
} // namespace SceneNodeFlag

// A node of the scene tree. Children are owned, the parent is a weak back reference. The world matrices,
// world scale and boxes are caches refreshed by UpdateWorldTransform / UpdateBounds; the scale is kept out of
// the matrices and only applied to bounds (and by the renderer to the model matrix).
// Every node must live under a std::shared_ptr: AddChild and Accept hand out shared references to it.
class SceneNode : public std::enable_shared_from_this<SceneNode>
{
public:
    explicit SceneNode(std::string name);
    SceneNode(std::string name, int32_t newGroupId);
    // fromWorld defaults to the inverse of toWorld.
    SceneNode(std::string name, const Mat4& toWorld, const std::optional<Mat4>& fromWorld = std::nullopt);
    virtual ~SceneNode() = default;

    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Pre-order walk: Visit(this), clear the flags, then every child in order.
    virtual void Accept(IVisitor& visitor);
    virtual int32_t OnRestore();
    // Refreshes the node when its transform bit is set, then the children; clears the flags.
    virtual void OnUpdate();
    virtual int32_t OnLostDevice();
    // Appends child and makes this node its parent. False for an empty child, a child already in the list,
    // and for a child whose subtree holds this node (which would close a loop). A child that still hangs
    // under another parent is taken out of that parent's list first, so a node is never listed twice.
    virtual bool AddChild(std::shared_ptr<SceneNode> child);
    // Lists child here as well, leaving it under the parent it has: a node shared by two trees (each human
    // view has a scene of its own, and a world's nodes go into each) keeps the world transform that parent
    // gives it, and this node's bounds grow by it. A child without a parent is added as AddChild adds it.
    // False where AddChild is false.
    virtual bool AddSharedChild(std::shared_ptr<SceneNode> child);
    // Only direct children are removed; the order of the others is kept. The child loses its parent only
    // when that parent is this node (a shared child stays under the parent it has).
    virtual bool RemoveChild(std::shared_ptr<SceneNode> child);
    const std::vector<std::shared_ptr<SceneNode>>& GetChildren() const { return children; }

    void SetTransform(const Mat4& newToWorld, const std::optional<Mat4>& newFromWorld = std::nullopt);
    // Moves the node under parent (or detaches it when parent is empty).
    void SetParent(const std::shared_ptr<SceneNode>& newParent);
    std::shared_ptr<SceneNode> GetParent() const { return parent.lock(); }
    void SetModelBox(const BoundingBox& box);

    // Recomputes world, world inverse, world scale and the boxes of this node and its whole subtree.
    void UpdateWorldTransform();
    // The same for world scale and boxes only, keeping the cached matrices.
    void UpdateWorldScaleAndBounds();
    // Recomputes this node's subtree box from its children and grows every ancestor's subtree box by it.
    void UpdateBounds();

    const std::string& GetName() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }
    const Mat4& GetToWorld() const { return toWorld; }
    const Mat4& GetFromWorld() const { return fromWorld; }
    const Mat4& GetWorld() const { return world; }
    const Mat4& GetWorldInverse() const { return worldInverse; }
    // The new scale reaches the bounds with the next UpdateWorldScaleAndBounds or UpdateWorldTransform.
    void SetScale(const Vec3& newScale) { scale = newScale; }
    const Vec3& GetScale() const { return scale; }
    const Vec3& GetWorldScale() const { return worldScale; }

    uint32_t GetFlags() const { return flags; }
    bool HasFlag(uint32_t bits) const { return (flags & bits) != 0; }
    void SetFlag(uint32_t bits) { flags |= bits; }
    void ClearFlag(uint32_t bits) { flags &= ~bits; }
    int32_t GetGroupId() const { return groupId; }

    const BoundingBox& GetModelBox() const { return modelBox; }
    const BoundingBox& GetWorldBox() const { return worldBox; }
    const BoundingBox& GetSubtreeBox() const { return subtreeBox; }
    const BoundingSphere& GetSubtreeSphere() const { return subtreeSphere; }

protected:
    // Lists child without making this node its parent: the child keeps its own world transform and bounds
    // changes below it stop there. The scene root keeps its group nodes this way.
    void AppendDetachedChild(std::shared_ptr<SceneNode> child);

private:
    bool IsDirectChild(const std::shared_ptr<SceneNode>& node) const;
    // Whether node is this node or lies anywhere below it.
    bool IsInSubtree(const SceneNode* node) const;
    void UpdateWorldBox();
    void SetSubtreeBox(const BoundingBox& box);

    std::vector<std::shared_ptr<SceneNode>> children;
    std::weak_ptr<SceneNode> parent;
    std::string name;
    Mat4 toWorld;
    Mat4 fromWorld;
    Mat4 world;
    Mat4 worldInverse;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 worldScale{1.0f, 1.0f, 1.0f};
    uint32_t flags = SceneNodeFlag::kAll;
    int32_t groupId = 0;
    BoundingBox modelBox{{0.0f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f}};
    BoundingBox worldBox;
    BoundingBox subtreeBox;
    BoundingSphere subtreeSphere;
};
