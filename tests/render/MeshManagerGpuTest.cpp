#include "tests/d3d12/FrameworkGpuTest.h"

#include "d3d12/ShaderResourceView.h"
#include "d3d12/StructuredBuffer.h"
#include "platform/d3d12vk/Descriptor.h"
#include "platform/d3d12vk/DescriptorHeap.h"
#include "platform/d3d12vk/LiveObjects.h"
#include "render/MeshManager.h"
#include "scene/MeshNode.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class MeshManagerGpuTest : public FrameworkGpuTest
{
protected:
    std::shared_ptr<MeshNode> AddPart(MeshManager& manager, const std::string& name, float x)
    {
        auto node = std::make_shared<MeshNode>(name, MatrixTranslation(x, 0, 0));
        manager.AddInstances(node);
        return node;
    }

    void UploadPending(MeshManager& manager)
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        manager.UploadPendingGroups(*commandList);
        DirectQueue().ExecuteCommandList(commandList);
        DirectQueue().Flush();
    }

    // The group's buffer holds n records of 192 bytes, equal to the CPU records, and its view covers them.
    void ExpectUploaded(MeshManager& manager, const std::string& name)
    {
        const std::vector<InstanceData>& records = manager.GetInstanceData().at(name);
        const size_t bytes = records.size() * sizeof(InstanceData);
        const std::shared_ptr<StructuredBuffer> buffer = manager.GetInstanceBuffers().at(name);
        ASSERT_NE(buffer, nullptr) << name;
        EXPECT_EQ(buffer->GetNumElements(), records.size()) << name;
        EXPECT_EQ(buffer->GetElementSize(), sizeof(InstanceData)) << name;

        const std::shared_ptr<ShaderResourceView> view = manager.GetInstanceViews().at(name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->GetResource(), buffer) << name;
        const d3d12vk::Descriptor& descriptor =
            *d3d12vk::DescriptorHeap::FromCpu(view->GetDescriptorHandle());
        EXPECT_EQ(descriptor.kind, d3d12vk::DescriptorKind::StorageBuffer) << name;

        if (records.empty())
        {
            // No GPU resource; the view stands for an empty structured buffer.
            EXPECT_FALSE(buffer->IsValid()) << name;
            EXPECT_TRUE(descriptor.isNull) << name;
            return;
        }
        ASSERT_TRUE(buffer->IsValid()) << name;
        EXPECT_EQ(buffer->GetD3D12ResourceDesc().Width, bytes) << name;
        EXPECT_FALSE(descriptor.isNull) << name;
        EXPECT_EQ(descriptor.offset, 0u) << name;
        EXPECT_EQ(descriptor.range, bytes) << name;
        const std::vector<uint8_t> contents = ReadBuffer(*buffer);
        ASSERT_EQ(contents.size(), bytes) << name;
        EXPECT_EQ(std::memcmp(contents.data(), records.data(), bytes), 0) << name;
    }
};

ULONG ReferenceCount(ID3D12Resource* resource)
{
    resource->AddRef();
    return resource->Release();
}
} // namespace

TEST_F(MeshManagerGpuTest, PendingGroupsAreUploadedIntoTheFramesList)
{
    MeshManager manager(device);
    const auto a0 = AddPart(manager, "model.obj/a", 1);
    AddPart(manager, "model.obj/a", 2);
    AddPart(manager, "model.obj/a", 3);
    const auto b0 = AddPart(manager, "model.obj/b", 4);
    const auto b1 = AddPart(manager, "model.obj/b", 5);
    // Nothing reaches the GPU before the frame asks for it.
    EXPECT_TRUE(manager.GetInstanceBuffers().empty());

    UploadPending(manager);
    EXPECT_EQ(manager.GetUploadCount(), 2u);
    EXPECT_TRUE(manager.GetPendingGroups().empty());
    ExpectUploaded(manager, "model.obj/a");
    ExpectUploaded(manager, "model.obj/b");

    // Nothing changed: nothing is uploaded again.
    const std::shared_ptr<StructuredBuffer> bufferA = manager.GetInstanceBuffers().at("model.obj/a");
    const std::shared_ptr<StructuredBuffer> bufferB = manager.GetInstanceBuffers().at("model.obj/b");
    manager.UpdateAllInstances();
    UploadPending(manager);
    EXPECT_EQ(manager.GetUploadCount(), 2u);
    EXPECT_EQ(manager.GetInstanceBuffers().at("model.obj/a"), bufferA);

    // One node of "a" moved: only "a" is uploaded again, with the new record, into the buffer and view it
    // had (instances that move every frame cost no new GPU objects).
    const std::shared_ptr<ShaderResourceView> viewA = manager.GetInstanceViews().at("model.obj/a");
    a0->SetTransform(MatrixTranslation(10, 0, 0));
    manager.UpdateAllInstances();
    UploadPending(manager);
    EXPECT_EQ(manager.GetUploadCount(), 3u);
    EXPECT_EQ(manager.GetInstanceBuffers().at("model.obj/a"), bufferA);
    EXPECT_EQ(manager.GetInstanceViews().at("model.obj/a"), viewA);
    EXPECT_EQ(manager.GetInstanceBuffers().at("model.obj/b"), bufferB);
    ExpectUploaded(manager, "model.obj/a");
    EXPECT_FLOAT_EQ(manager.GetInstanceData().at("model.obj/a")[0].ModelTransposed(0, 3), 10.0f);
    // Once the list's upload page exists, moving again makes no layer object at all.
    const uint64_t madeBeforeSecondMove = d3d12vk::LiveObjects::CountMade();
    a0->SetTransform(MatrixTranslation(20, 0, 0));
    manager.UpdateAllInstances();
    UploadPending(manager);
    EXPECT_EQ(d3d12vk::LiveObjects::CountMade(), madeBeforeSecondMove) << d3d12vk::LiveObjects::Report();
    ExpectUploaded(manager, "model.obj/a");

    // Removals: "b" shrinks to one record, then to none.
    manager.RemoveInstances(b0);
    UploadPending(manager);
    ExpectUploaded(manager, "model.obj/b");
    EXPECT_EQ(manager.GetInstanceBuffers().at("model.obj/b")->GetNumElements(), 1u);
    manager.RemoveInstances(b1);
    UploadPending(manager);
    ExpectUploaded(manager, "model.obj/b");
    EXPECT_EQ(manager.GetInstanceBuffers().at("model.obj/b")->GetNumElements(), 0u);
    EXPECT_EQ(manager.GetUploadCount(), 6u);
}

TEST_F(MeshManagerGpuTest, TheReplacedBufferLivesUntilTheListThatReplacedItIsDone)
{
    MeshManager manager(device);
    AddPart(manager, "part", 1);
    UploadPending(manager);
    const Microsoft::WRL::ComPtr<ID3D12Resource> replaced =
        manager.GetInstanceBuffers().at("part")->GetD3D12Resource();
    ASSERT_NE(replaced, nullptr);
    ASSERT_EQ(ReferenceCount(replaced.Get()), 2u);

    // A second instance needs a larger buffer.
    AddPart(manager, "part", 2);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    manager.UploadPendingGroups(*commandList);
    // The manager let go of it; the list still holds it for whatever in flight reads it.
    EXPECT_NE(manager.GetInstanceBuffers().at("part")->GetD3D12Resource().Get(), replaced.Get());
    EXPECT_EQ(ReferenceCount(replaced.Get()), 2u);

    DirectQueue().ExecuteCommandList(commandList);
    commandList.reset();
    DirectQueue().Flush();
    EXPECT_EQ(ReferenceCount(replaced.Get()), 1u);
    ExpectUploaded(manager, "part");
}

TEST_F(MeshManagerGpuTest, UploadGroupCopiesAtOnceThroughTheCopyQueue)
{
    MeshManager manager(device);
    AddPart(manager, "a", 1);
    AddPart(manager, "a", 2);
    AddPart(manager, "b", 3);

    manager.UploadGroup("a");
    EXPECT_EQ(manager.GetUploadCount(), 1u);
    // Done on return: no flush of any queue before the read-back.
    ExpectUploaded(manager, "a");
    EXPECT_EQ(manager.GetPendingGroups(), std::set<std::string>{"b"});
    EXPECT_FALSE(manager.GetInstanceBuffers().contains("b"));

    manager.UploadGroup("no such group");
    EXPECT_EQ(manager.GetUploadCount(), 1u);
    EXPECT_FALSE(manager.GetInstanceBuffers().contains("no such group"));
}
