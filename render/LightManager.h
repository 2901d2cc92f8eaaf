#pragma once

#include "math/Matrix.h"
#include "render/LightRecords.h"
#include "scene/LightNode.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SceneNode;

// Turns the scene's light nodes into three dense arrays of GPU records, one per light type. Every registered
// light has exactly one record, at its index in the array of the type it had when it was added.
class LightManager
{
public:
    // Every LightNode of the subtree, node first, then its children in order, depth first.
    void AddLights(const std::shared_ptr<SceneNode>& node);
    void RemoveLights(const std::shared_ptr<SceneNode>& node);
    // A light already registered is left alone. Its record starts with the identity view matrix.
    void AddLight(const std::shared_ptr<LightNode>& light);
    // Keeps the arrays dense: the records behind the removed one move down, their lights are renumbered.
    void RemoveLight(const std::shared_ptr<LightNode>& light);
    // Rebuilds every record from its node's current values with view as the view matrix.
    void UpdateLights(const Mat4& view);

    const std::vector<DirectionalLight>& GetDirectionalLights() const { return directionalLights; }
    const std::vector<PointLight>& GetPointLights() const { return pointLights; }
    const std::vector<SpotLight>& GetSpotLights() const { return spotLights; }
    bool IsRegistered(const std::shared_ptr<LightNode>& light) const { return lights.contains(light); }
    // The light's index in the array of its type; -1 when it is not registered.
    int64_t GetLightIndex(const std::shared_ptr<LightNode>& light) const;

private:
    // Where a light's record lives: the array of the type the light had when it was added, and the index.
    struct LightSlot
    {
        LightType type = LightType::Directional;
        uint32_t index = 0;
    };

    void WriteRecord(const LightNode& light, const LightSlot& slot, const Mat4& view);

    std::unordered_set<std::shared_ptr<LightNode>> lights;
    std::unordered_map<std::shared_ptr<LightNode>, LightSlot> lightIndex;
    std::vector<DirectionalLight> directionalLights;
    std::vector<PointLight> pointLights;
    std::vector<SpotLight> spotLights;
};
