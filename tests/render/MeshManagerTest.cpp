/*
 * Checks how a node's world transform becomes an instance record and how the manager keeps those
 * records grouped by node name. The managers get a null device, so only the bookkeeping on the CPU
 * runs. Within a group the node list and the record list run in parallel, and adding or removing a
 * node changes both at once. Moving a node does not touch its record until a rebuild has been
 * asked for and carried out. The tests tell records apart by the x of their translation.
 */
#include "render/InstanceRecords.h"
#include "render/MeshManager.h"
#include "scene/MeshNode.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The x doubles as a label: it is what RecordXs later reads back to see which node a record
// belongs to.
std::shared_ptr<MeshNode> MakePartAt(const std::string& name, float x)
{
    return std::make_shared<MeshNode>(name, MatrixTranslation(x, 0, 0));
}

// The x of the model matrix's translation as the record stores it (transposed: fourth column).
float RecordX(const InstanceData& record)
{
    return record.ModelTransposed(0, 3);
}

// Lists the group's records in stored order, so comparisons check order as well as content. A name
// without a group makes at() throw instead of passing as an empty list.
std::vector<float> RecordXs(const MeshManager& manager, const std::string& name)
{
    std::vector<float> xs;
    for (const InstanceData& record : manager.GetInstanceData().at(name))
    {
        xs.push_back(RecordX(record));
    }
    return xs;
}
} // namespace

TEST(InstanceRecords, ModelMatrixScalesTheWorldTranslation)
{
    // World translation (1, 0, 0) from the node, world scale (2, 2, 2) from its parent.
    const auto parent = std::make_shared<SceneNode>("parent");
    parent->SetScale({2, 2, 2});
    const auto node = MakePartAt("part", 1);
    parent->AddChild(node);
    // Updating the parent carries its scale down to the node; the assertion below makes sure that
    // it arrived before any matrix is compared.
    parent->UpdateWorldTransform();
    ASSERT_FLOAT_EQ(node->GetWorldScale().x, 2.0f);

    const Mat4 model = InstanceModelMatrix(*node);
    // The scale is applied after the world matrix and so multiplies the translation too: x becomes
    // 1 * 2 = 2. Scaling first and then moving by 2 is the same matrix.
    ExpectMatrixNear(model, MatrixScaling(2, 2, 2) * MatrixTranslation(2, 0, 0));

    const InstanceData record = MakeInstanceData(*node);
    ExpectMatrixNear(record.ModelTransposed, Transpose(model));
    // The inverse is stored untransposed, unlike the model matrix, so it can be multiplied with
    // the model directly.
    ExpectMatrixNear(record.InverseModel * model, Mat4::Identity());
    ExpectMatrixNear(record.Identity, Mat4::Identity());
    EXPECT_FLOAT_EQ(RecordX(record), 2.0f);
}

TEST(InstanceRecords, ModelMatrixKeepsTheRotationOfTheWorld)
{
    const auto node = std::make_shared<MeshNode>("part", MatrixRotationZ(0.5f) * MatrixTranslation(0, 3, 0));
    // A scale that differs per axis does not commute with the rotation, so this pins the order of
    // the factors; a uniform scale would hide a swap. The translation's y of 3 ends up as 3 * 2 =
    // 6.
    node->SetScale({1, 2, 3});
    node->UpdateWorldTransform();
    const Mat4 model = InstanceModelMatrix(*node);
    // The world matrix first, then the scale along the world axes.
    ExpectMatrixNear(model, MatrixRotationZ(0.5f) * MatrixTranslation(0, 3, 0) * MatrixScaling(1, 2, 3));
    ExpectMatrixNear(MakeInstanceData(*node).InverseModel * model, Mat4::Identity());
}

TEST(MeshManager, NodesOfOneNameShareAGroupWithARecordEach)
{
    MeshManager manager(nullptr);
    const auto a0 = MakePartAt("model.obj/a", 1);
    const auto a1 = MakePartAt("model.obj/a", 2);
    const auto b0 = MakePartAt("model.obj/b", 5);
    // The node of the other group is added in between, to show that each group keeps its own order
    // of arrival.
    manager.AddInstances(a0);
    manager.AddInstances(b0);
    manager.AddInstances(a1);
    // The same node again adds nothing.
    manager.AddInstances(a0);
    manager.AddInstances(nullptr);

    ASSERT_EQ(manager.GetGroups().size(), 2u);
    EXPECT_EQ(manager.GetGroups().at("model.obj/a"), (MeshManager::NodeList{a0, a1}));
    EXPECT_EQ(manager.GetGroups().at("model.obj/b"), MeshManager::NodeList{b0});
    EXPECT_EQ(RecordXs(manager, "model.obj/a"), (std::vector<float>{1, 2}));
    EXPECT_EQ(RecordXs(manager, "model.obj/b"), std::vector<float>{5});
    EXPECT_TRUE(manager.HasGroup(a1));
    // Groups are looked up by name, so a node that was never added still has a group if another
    // node of its name made one.
    EXPECT_TRUE(manager.HasGroup(MakePartAt("model.obj/b", 0)));
    EXPECT_FALSE(manager.HasGroup(MakePartAt("model.obj/c", 0)));
    EXPECT_FALSE(manager.HasGroup(nullptr));
    // The frame's culling makes the visible lists; adding makes none.
    EXPECT_TRUE(manager.GetVisibleInstances().empty());
}

TEST(MeshManager, EveryMeshNodeBelowBecomesAnInstanceWhateverItsFlag)
{
    const auto base = std::make_shared<SceneNode>("base");
    const auto top = MakePartAt("top", 1);
    const auto plain = std::make_shared<SceneNode>("plain");
    const auto below = MakePartAt("below", 2);
    base->AddChild(top);
    base->AddChild(plain);
    plain->AddChild(below);
    // The flag is checked to be off, so the groups found below prove that adding does not depend
    // on it.
    ASSERT_FALSE(top->IsInstanced());

    MeshManager manager(nullptr);
    manager.AddInstances(base);
    EXPECT_EQ(manager.GetGroups().size(), 2u);
    EXPECT_EQ(manager.GetGroups().at("below"), MeshManager::NodeList{below});
    // The plain node makes no group of its own, yet the walk goes on through it to the mesh node
    // below.
    EXPECT_FALSE(manager.GetGroups().contains("plain"));

    // Removal walks the same subtree. The groups stay behind with no nodes in them.
    manager.RemoveInstances(base);
    EXPECT_TRUE(manager.GetGroups().at("top").empty());
    EXPECT_TRUE(manager.GetGroups().at("below").empty());
}

TEST(MeshManager, RemovalMovesTheLaterRecordsDownWithTheirNodes)
{
    MeshManager manager(nullptr);
    const auto first = MakePartAt("part", 1);
    const auto second = MakePartAt("part", 2);
    const auto third = MakePartAt("part", 3);
    for (const auto& node : {first, second, third})
    {
        manager.AddInstances(node);
    }

    manager.RemoveInstances(first);
    // The order of the remaining nodes is kept: 1, 2, 3 becomes 2, 3. Filling the gap with the
    // last record would give 3, 2 and fail here.
    EXPECT_EQ(manager.GetGroups().at("part"), (MeshManager::NodeList{second, third}));
    EXPECT_EQ(RecordXs(manager, "part"), (std::vector<float>{2, 3}));

    // A node of the same name that is not in the group changes nothing.
    manager.RemoveInstances(MakePartAt("part", 9));
    // This node has already been removed, so a second removal must leave the other records alone.
    manager.RemoveInstances(first);
    manager.RemoveInstances(nullptr);
    EXPECT_EQ(RecordXs(manager, "part"), (std::vector<float>{2, 3}));

    // The group outlives its last node, empty.
    manager.RemoveInstances(third);
    manager.RemoveInstances(second);
    ASSERT_TRUE(manager.GetGroups().contains("part"));
    EXPECT_TRUE(manager.GetGroups().at("part").empty());
    EXPECT_TRUE(manager.GetInstanceData().at("part").empty());
}

TEST(MeshManager, ChangesMarkTheirGroupsForTheNextUpload)
{
    MeshManager manager(nullptr);
    const auto a = MakePartAt("a", 1);
    const auto b = MakePartAt("b", 2);
    const auto c = MakePartAt("c", 3);
    EXPECT_TRUE(manager.GetPendingGroups().empty());
    manager.AddInstances(a);
    manager.AddInstances(b);
    manager.AddInstances(c);
    EXPECT_EQ(manager.GetPendingGroups(), (std::set<std::string>{"a", "b", "c"}));
    // Adding writes the new record at once, so a group can be waiting for upload while no rebuild
    // is due. The two states are tracked separately.
    EXPECT_FALSE(manager.IsRebuildPending());

    // Without a device nothing is uploaded and the marks stay.
    manager.UploadGroup("a");
    EXPECT_EQ(manager.GetUploadCount(), 0u);
    EXPECT_EQ(manager.GetPendingGroups().size(), 3u);
}

TEST(MeshManager, RecordsAreRebuiltOnlyWhenAsked)
{
    MeshManager manager(nullptr);
    const auto a = MakePartAt("a", 1);
    const auto b = MakePartAt("b", 2);
    manager.AddInstances(a);
    manager.AddInstances(b);

    // Each step runs after the ones before it.
    struct Step
    {
        const char* what;
        float moveATo;
        bool askForRebuild;
        float axBeforeRefresh;
        float axAfterRefresh;
    };
    // The steps form a chain: what a record holds after one refresh is what the next step finds
    // before its own. The second step leaves the node at 11 and only asks for the rebuild, which
    // takes the record from 1 to 11. The last step moves the node back to 1 without asking, so the
    // record stays at 12.
    const Step steps[] = {
        {"a moved, nobody told the manager: the record stays", 11.0f, false, 1.0f, 1.0f},
        {"the rebuild was asked for", 11.0f, true, 1.0f, 11.0f},
        {"a moved again, rebuild asked for", 12.0f, true, 11.0f, 12.0f},
        {"a moved back without a rebuild", 1.0f, false, 12.0f, 12.0f},
    };
    for (const Step& step : steps)
    {
        a->SetTransform(MatrixTranslation(step.moveATo, 0, 0));
        if (step.askForRebuild)
        {
            manager.UpdateAllInstances();
            EXPECT_TRUE(manager.IsRebuildPending()) << step.what;
        }
        // Asking for a rebuild only raises the flag; the record keeps its old value until
        // RefreshRecords runs.
        EXPECT_FLOAT_EQ(RecordX(manager.GetInstanceData().at("a")[0]), step.axBeforeRefresh) << step.what;
        manager.RefreshRecords();
        EXPECT_FALSE(manager.IsRebuildPending()) << step.what;
        EXPECT_FLOAT_EQ(RecordX(manager.GetInstanceData().at("a")[0]), step.axAfterRefresh) << step.what;
        // This node never moves, so rebuilding must write the same value again.
        EXPECT_FLOAT_EQ(RecordX(manager.GetInstanceData().at("b")[0]), 2.0f) << step.what;
    }
}
