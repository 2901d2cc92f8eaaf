/*
 * Registers light nodes and keeps their GPU records packed by type. Adding a light reserves a slot
 * at the end of an array, and UpdateLights later rewrites the records through those slots with the
 * camera's view. The set of lights and the slot map must hold the same nodes, so both change
 * together in AddLight and RemoveLight.
 */
#include "render/LightManager.h"

#include "scene/SceneNode.h"

namespace
{
// Light types outside the three known ones are kept with the directional lights, as an unknown type text
// is.
LightType ArrayTypeOf(const LightNode& light)
{
    const LightType type = light.GetLightParameters().lightType;
    return type == LightType::Point || type == LightType::Spot ? type : LightType::Directional;
}

template <class Record> void EraseAt(std::vector<Record>& records, uint32_t index)
{
    records.erase(records.begin() + index);
}
} // namespace

void LightManager::AddLights(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    // A light is registered before its descent, and nodes that are not lights are still searched
    // for lights below them.
    if (auto light = std::dynamic_pointer_cast<LightNode>(node))
    {
        AddLight(light);
    }
    for (const std::shared_ptr<SceneNode>& child : node->GetChildren())
    {
        AddLights(child);
    }
}

void LightManager::RemoveLights(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    if (auto light = std::dynamic_pointer_cast<LightNode>(node))
    {
        RemoveLight(light);
    }
    for (const std::shared_ptr<SceneNode>& child : node->GetChildren())
    {
        RemoveLights(child);
    }
}

void LightManager::AddLight(const std::shared_ptr<LightNode>& light)
{
    // The insertion doubles as the duplicate test, so a second call cannot append a second record.
    if (!light || !lights.insert(light).second)
    {
        return;
    }
    LightSlot slot;
    // The type is fixed here. If the node's type changes later, the light stays in this array and
    // keeps getting this kind of record until it is removed and added again.
    slot.type = ArrayTypeOf(*light);
    switch (slot.type)
    {
    case LightType::Point:
        // The size before the append is the new record's index; the empty record is filled by
        // WriteRecord below.
        slot.index = static_cast<uint32_t>(pointLights.size());
        pointLights.emplace_back();
        break;
    case LightType::Spot:
        slot.index = static_cast<uint32_t>(spotLights.size());
        spotLights.emplace_back();
        break;
    default:
        slot.index = static_cast<uint32_t>(directionalLights.size());
        directionalLights.emplace_back();
        break;
    }
    lightIndex[light] = slot;
    WriteRecord(*light, slot, Mat4::Identity());
}

void LightManager::RemoveLight(const std::shared_ptr<LightNode>& light)
{
    // A null or unregistered light is not found, so nothing changes.
    const auto found = lightIndex.find(light);
    if (found == lightIndex.end())
    {
        return;
    }
    // Copied because the map entry is erased before the renumbering below needs its type and
    // index.
    const LightSlot removed = found->second;
    switch (removed.type)
    {
    case LightType::Point:
        EraseAt(pointLights, removed.index);
        break;
    case LightType::Spot:
        EraseAt(spotLights, removed.index);
        break;
    default:
        EraseAt(directionalLights, removed.index);
        break;
    }
    lightIndex.erase(found);
    // With point lights at 0, 1 and 2, removing 1 moves the last record to 1, so its light's slot
    // drops from 2 to 1. The light at 0 and lights of other types keep their slots.
    for (auto& [other, slot] : lightIndex)
    {
        if (slot.type == removed.type && slot.index > removed.index)
        {
            --slot.index;
        }
    }
    lights.erase(light);
}

void LightManager::UpdateLights(const Mat4& view)
{
    for (const std::shared_ptr<LightNode>& light : lights)
    {
        // The lookup throws if a light has no slot, which the paired insertions and removals
        // prevent.
        WriteRecord(*light, lightIndex.at(light), view);
    }
}

int64_t LightManager::GetLightIndex(const std::shared_ptr<LightNode>& light) const
{
    const auto found = lightIndex.find(light);
    return found == lightIndex.end() ? -1 : static_cast<int64_t>(found->second.index);
}

void LightManager::WriteRecord(const LightNode& light, const LightSlot& slot, const Mat4& view)
{
    switch (slot.type)
    {
    case LightType::Point:
        pointLights[slot.index] = MakePointLight(light, view);
        break;
    case LightType::Spot:
        spotLights[slot.index] = MakeSpotLight(light, view);
        break;
    default:
        directionalLights[slot.index] = MakeDirectionalLight(light, view);
        break;
    }
}
