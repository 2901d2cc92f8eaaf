/*
 * Checks mesh and light nodes as members of a scene tree. Nodes are linked with AddChild, one end
 * is changed, and the result is read at the other: a mesh box has to reach the parent's subtree
 * box, and a parent's transform has to reach the light below it.
 */
#include <memory>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// Counts the call, then forwards to the base, which hands it on to children. A zero count below
// some node therefore means that node ended the walk.
class RestoreCountingNode : public SceneNode
{
public:
    using SceneNode::SceneNode;
    int32_t OnRestore() override
    {
        ++restores;
        return SceneNode::OnRestore();
    }
    int restores = 0;
};
} // namespace

TEST(MeshNode, AddMeshRefusesEmptyAndRepeatedMeshes)
{
    const auto node = std::make_shared<MeshNode>("model.obj/part", Mat4::Identity());
    const auto mesh = std::make_shared<Mesh>(BoundingBox{{0, 0, 0}, {1, 1, 1}});

    EXPECT_FALSE(node->AddMesh(std::shared_ptr<Mesh>()));
    EXPECT_TRUE(node->AddMesh(mesh));
    EXPECT_FALSE(node->AddMesh(mesh));
    // Two refusals and one success leave a single entry, so a refused mesh adds nothing to the
    // list.
    ASSERT_EQ(node->GetMeshes().size(), 1u);
    EXPECT_EQ(node->GetMeshes()[0], mesh);
}

TEST(MeshNode, ModelBoxCoversEveryMeshAndPropagates)
{
    const auto parent = std::make_shared<SceneNode>("parent");
    const auto node = std::make_shared<MeshNode>("part", MatrixTranslation(10, 0, 0));
    parent->AddChild(node);
    // With all bits cleared first, the flag check below shows exactly which bit AddMesh raises.
    node->ClearFlag(SceneNodeFlag::kAll);

    ASSERT_TRUE(node->AddMesh(std::make_shared<Mesh>(BoundingBox{{-2, 0, 0}, {1, 1, 1}})));
    EXPECT_EQ(node->GetFlags(), SceneNodeFlag::kMeshData);
    // The first mesh replaces the default box rather than merging with it.
    ExpectBoxNear(node->GetModelBox(), {-2, 0, 0}, {1, 1, 1});

    // This mesh spans x 2 to 4, so in world space the node covers x 7 to 14. Joined with the
    // parent's own −0.1 to 0.1, that gives −0.1 to 14: centre 6.95, extent 7.05.
    ASSERT_TRUE(node->AddMesh(std::make_shared<Mesh>(BoundingBox{{3, 1, 0}, {1, 2, 0.5f}})));
    // x from −3 to 4, y from −1 to 3, z from −1 to 1.
    ExpectBoxNear(node->GetModelBox(), {0.5f, 1, 0}, {3.5f, 2, 1});
    ExpectBoxNear(node->GetWorldBox(), {10.5f, 1, 0}, {3.5f, 2, 1});
    // The parent's subtree box grew to hold it.
    ExpectBoxNear(parent->GetSubtreeBox(), {6.95f, 1, 0}, {7.05f, 2, 1});
}

TEST(MeshNode, InstancedFlagAndRestoreStopsAtTheMeshNode)
{
    const auto node = std::make_shared<MeshNode>("part", Mat4::Identity());
    EXPECT_FALSE(node->IsInstanced());
    node->SetInstanced(true);
    EXPECT_TRUE(node->IsInstanced());

    const auto root = std::make_shared<RestoreCountingNode>("root");
    const auto below = std::make_shared<RestoreCountingNode>("below");
    root->AddChild(node);
    node->AddChild(below);
    // The mesh node sits between the two counters and does not pass restore on, yet the call still
    // returns 0.
    EXPECT_EQ(root->OnRestore(), 0);
    EXPECT_EQ(root->restores, 1);
    EXPECT_EQ(below->restores, 0);
}

TEST(LightNode, PositionAndDirectionComeFromTheWorldMatrix)
{
    LightParameters properties;
    properties.lightType = LightType::Spot;
    properties.strength = {0.5f, 0.25f, 2.0f};
    properties.spot = 30.0f;

    // Rotating first and translating second leaves the translation row at (1, 2, 3), unturned.
    const auto parent =
        std::make_shared<SceneNode>("actor", MatrixRotationY(kPiOver2) * MatrixTranslation(1, 2, 3));
    const auto light = std::make_shared<LightNode>("LightNode", Mat4::Identity(), properties);
    parent->AddChild(light);

    ExpectVec3Near(light->GetPosition(), {1, 2, 3});
    // Local +z turned a quarter about y: (sin 90°, 0, cos 90°).
    ExpectVec3Near(light->GetDirection(), {1, 0, 0});
    EXPECT_EQ(light->GetLightParameters().lightType, LightType::Spot);
    ExpectVec3Near(light->GetLightParameters().strength, {0.5f, 0.25f, 2.0f}, 0.0f);
    EXPECT_EQ(light->GetLightParameters().spot, 30.0f);

    // The new transform replaces the old one whole, so the quarter turn is gone and the direction
    // is +z again.
    parent->SetTransform(MatrixTranslation(-4, 0, 0));
    ExpectVec3Near(light->GetPosition(), {-4, 0, 0});
    ExpectVec3Near(light->GetDirection(), {0, 0, 1});
}
