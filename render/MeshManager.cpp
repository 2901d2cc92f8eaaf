#include "render/MeshManager.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/ShaderResourceView.h"
#include "d3d12/StructuredBuffer.h"
#include "scene/MeshNode.h"

#include <algorithm>
#include <cstring>
#include <utility>

MeshManager::MeshManager(std::shared_ptr<Device> device) : device(std::move(device)) {}

void MeshManager::AddInstances(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    if (auto meshNode = std::dynamic_pointer_cast<MeshNode>(node))
    {
        const std::string& name = meshNode->GetName();
        NodeList& group = groups[name];
        std::vector<InstanceData>& records = instanceData[name];
        if (std::find(group.begin(), group.end(), meshNode) == group.end())
        {
            records.push_back(MakeInstanceData(*meshNode));
            group.push_back(meshNode);
            pendingGroups.insert(name);
        }
    }
    for (const std::shared_ptr<SceneNode>& child : node->GetChildren())
    {
        AddInstances(child);
    }
}

void MeshManager::RemoveInstances(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    if (auto meshNode = std::dynamic_pointer_cast<MeshNode>(node))
    {
        const auto group = groups.find(meshNode->GetName());
        if (group != groups.end())
        {
            NodeList& nodes = group->second;
            const auto position = std::find(nodes.begin(), nodes.end(), meshNode);
            if (position != nodes.end())
            {
                std::vector<InstanceData>& records = instanceData[group->first];
                records.erase(records.begin() + (position - nodes.begin()));
                nodes.erase(position);
                pendingGroups.insert(group->first);
            }
        }
    }
    for (const std::shared_ptr<SceneNode>& child : node->GetChildren())
    {
        RemoveInstances(child);
    }
}

bool MeshManager::HasGroup(const std::shared_ptr<MeshNode>& node) const
{
    return node && groups.contains(node->GetName());
}

void MeshManager::UpdateAllInstances()
{
    rebuildPending = true;
}

void MeshManager::RefreshRecords()
{
    if (!rebuildPending)
    {
        return;
    }
    rebuildPending = false;
    for (const auto& [name, nodes] : groups)
    {
        std::vector<InstanceData>& records = instanceData[name];
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const InstanceData record = MakeInstanceData(*nodes[i]);
            // Only a group whose records differ needs its GPU copy replaced; every change before this one
            // marked its group already, so an unmarked group's copy holds the records as they were.
            if (std::memcmp(&records[i], &record, sizeof(InstanceData)) != 0)
            {
                records[i] = record;
                pendingGroups.insert(name);
            }
        }
    }
}

void MeshManager::UploadPendingGroups(CommandList& commandList)
{
    RefreshRecords();
    for (const std::string& name : pendingGroups)
    {
        RecordUpload(commandList, name);
    }
    pendingGroups.clear();
}

void MeshManager::UploadGroup(const std::string& name)
{
    if (!device || !instanceData.contains(name))
    {
        return;
    }
    CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
    const std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
    RecordUpload(*commandList, name);
    copyQueue.WaitForFenceValue(copyQueue.ExecuteCommandList(commandList));
    pendingGroups.erase(name);
}

void MeshManager::RecordUpload(CommandList& commandList, const std::string& name)
{
    const std::vector<InstanceData>& records = instanceData[name];
    std::shared_ptr<StructuredBuffer>& buffer = instanceBuffers[name];
    // Instances that only moved keep their buffer and view: the frame's list copies the new records into it
    // (a copy list cannot take the buffer out of its shader-resource state, so it makes a new one instead).
    if (buffer && !records.empty() && buffer->GetNumElements() == records.size() &&
        commandList.GetCommandListType() == D3D12_COMMAND_LIST_TYPE_DIRECT &&
        commandList.UpdateBuffer(*buffer, records.data(), records.size() * sizeof(InstanceData)))
    {
        ++uploadCount;
        return;
    }
    // A list still in flight may read the buffer being replaced, possibly through its address alone; this
    // list keeps it alive until it is done, and lists on one queue finish in order.
    if (buffer)
    {
        commandList.TrackResource(*buffer);
    }
    buffer = commandList.CopyStructuredBuffer(records.size(), sizeof(InstanceData),
                                              records.empty() ? nullptr : records.data());

    D3D12_SHADER_RESOURCE_VIEW_DESC srvDesc = {};
    srvDesc.Format = DXGI_FORMAT_UNKNOWN;
    srvDesc.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    srvDesc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srvDesc.Buffer.FirstElement = 0;
    srvDesc.Buffer.NumElements = static_cast<UINT>(records.size());
    srvDesc.Buffer.StructureByteStride = sizeof(InstanceData);
    srvDesc.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_NONE;
    instanceViews[name] = commandList.GetDevice()->CreateShaderResourceView(buffer, &srvDesc);
    ++uploadCount;
}
