#pragma once

#include "math/Vector.h"

#include <cstdint>
#include <memory>

class Device;
class LightManager;
class MeshManager;
class QualifierNode;
class SceneNode;
class ShadowManager;

// Owns the scene tree's root and the three managers the renderer needs beside the tree, and the world's fog.
class Scene
{
public:
    // device reaches the managers that make GPU objects; empty in tests of the bookkeeping.
    explicit Scene(std::shared_ptr<Device> device);
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Registers the subtree's lights, shadow cameras and instanced mesh nodes, then hands node to the root
    // (whose answer this is; registration happens even when the root refuses). False for an empty node.
    // A node that already hangs in another tree (the scene of another human view) stays there and is listed
    // in this tree too, so that every view draws it.
    bool AddChild(const std::shared_ptr<SceneNode>& node);
    // Takes the subtree out of the light, shadow and mesh managers and out of the tree.
    void RemoveChild(const std::shared_ptr<SceneNode>& node);
    // Takes the subtree's lights and mesh nodes out of their managers (the node stays in the tree).
    void UnregisterNode(const std::shared_ptr<SceneNode>& node);

    const std::shared_ptr<QualifierNode>& GetRoot() const { return root; }
    const std::shared_ptr<LightManager>& GetLightManager() const { return lightManager; }
    const std::shared_ptr<ShadowManager>& GetShadowManager() const { return shadowManager; }
    const std::shared_ptr<MeshManager>& GetMeshManager() const { return meshManager; }

    int32_t GetSceneFlag() const { return sceneFlag; }
    void SetSceneFlag(int32_t value) { sceneFlag = value; }
    const Vec4& GetFogColor() const { return fogColor; }
    float GetFogStart() const { return fogStart; }
    float GetFogRange() const { return fogRange; }
    void SetFogColor(const Vec4& color) { fogColor = color; }
    void SetFogStart(float start) { fogStart = start; }
    void SetFogRange(float range) { fogRange = range; }

private:
    void RegisterNode(const std::shared_ptr<SceneNode>& node);
    // Whether node's parent chain ends at one of this scene's group nodes.
    bool IsInTree(const SceneNode& node) const;

    int32_t sceneFlag = 1;
    std::shared_ptr<QualifierNode> root;
    std::shared_ptr<LightManager> lightManager;
    std::shared_ptr<ShadowManager> shadowManager;
    std::shared_ptr<MeshManager> meshManager;
    Vec4 fogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float fogStart = 1.0f;
    float fogRange = 100.0f;
};
