#pragma once

#include "render/InstanceRecords.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CommandList;
class Device;
class MeshNode;
class SceneNode;
class ShaderResourceView;
class StructuredBuffer;

// The scene's instanced mesh nodes in instancing groups keyed by node name: the nodes of one group are the
// same part of the same model in different actors and share its meshes. Per group: the nodes, their
// InstanceData records (record i belongs to node i), the GPU copy of the records with its view, and the
// visible list the frame refills.
//
// Changes are collected and uploaded in one go: adding, removing and UpdateAllInstances only mark groups,
// and UploadPendingGroups records the uploads of the marked groups into the frame's command list before the
// frame culls and draws, so the main thread never waits for an upload.
class MeshManager
{
public:
    // Without a device (tests of the bookkeeping) records are kept but nothing is uploaded.
    explicit MeshManager(std::shared_ptr<Device> device);

    // Every MeshNode of the subtree becomes an instance of the group under its name, whatever its own
    // instanced flag; a node already in its group is skipped.
    void AddInstances(const std::shared_ptr<SceneNode>& node);
    // The records behind a removed node move down with their nodes.
    void RemoveInstances(const std::shared_ptr<SceneNode>& node);
    bool HasGroup(const std::shared_ptr<MeshNode>& node) const;
    // Asks for every record of every group to be rebuilt from its node's current transform; done by the
    // next UploadPendingGroups.
    void UpdateAllInstances();
    // Rebuilds the records when UpdateAllInstances asked for it and marks the groups whose records changed.
    // UploadPendingGroups starts with it.
    void RefreshRecords();
    // Rebuilds the records asked for and uploads every group that changed, recorded into commandList.
    void UploadPendingGroups(CommandList& commandList);
    // Uploads one group at once through the copy queue and waits for it.
    void UploadGroup(const std::string& name);

    bool IsRebuildPending() const { return rebuildPending; }
    // The groups whose records changed since their last upload, by name.
    const std::set<std::string>& GetPendingGroups() const { return pendingGroups; }
    // Group uploads made so far, by either path.
    uint64_t GetUploadCount() const { return uploadCount; }

    using NodeList = std::vector<std::shared_ptr<MeshNode>>;
    const std::unordered_map<std::string, NodeList>& GetGroups() const { return groups; }
    const std::unordered_map<std::string, std::vector<InstanceData>>& GetInstanceData() const
    {
        return instanceData;
    }
    std::unordered_map<std::string, std::vector<InstanceIndex>>& GetVisibleInstances()
    {
        return visibleInstances;
    }
    const std::unordered_map<std::string, std::shared_ptr<StructuredBuffer>>& GetInstanceBuffers() const
    {
        return instanceBuffers;
    }
    const std::unordered_map<std::string, std::shared_ptr<ShaderResourceView>>& GetInstanceViews() const
    {
        return instanceViews;
    }

private:
    // Replaces the group's buffer and view with a copy of its records recorded into commandList.
    void RecordUpload(CommandList& commandList, const std::string& name);

    std::shared_ptr<Device> device;
    std::unordered_map<std::string, NodeList> groups;
    std::unordered_map<std::string, std::vector<InstanceData>> instanceData;
    std::unordered_map<std::string, std::vector<InstanceIndex>> visibleInstances;
    std::unordered_map<std::string, std::shared_ptr<StructuredBuffer>> instanceBuffers;
    std::unordered_map<std::string, std::shared_ptr<ShaderResourceView>> instanceViews;
    std::set<std::string> pendingGroups;
    bool rebuildPending = false;
    uint64_t uploadCount = 0;
};
