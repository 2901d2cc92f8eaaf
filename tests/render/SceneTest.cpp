/*
 * Exercises how a Scene keeps its node tree and its light, shadow and mesh managers in step when
 * nodes are added, unregistered and removed. The scenes are built from a null pointer, so the
 * checks run without a device. AddChild puts a node into a group of the root and registers its
 * subtree; UnregisterNode takes lights and mesh instances out of their managers but leaves the
 * tree alone; RemoveChild undoes both and drops shadow cameras as well. Small helpers make the
 * nodes and look into the managers and groups.
 */
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/Scene.h"
#include "render/ShadowManager.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// A point light, so that a registered one turns up in GetPointLights, where the test of repeated
// registration counts it.
std::shared_ptr<LightNode> MakeLight(const std::string& name)
{
    LightParameters parameters;
    parameters.lightType = LightType::Point;
    return std::make_shared<LightNode>(name, Mat4::Identity(), parameters);
}

// Width and height differ, 64 by 32, so a swap of the two would show in the viewport. The link to
// a light is left empty.
std::shared_ptr<ShadowCameraNode> MakeShadowCamera(const std::string& name,
                                                   const std::shared_ptr<SceneNode>& group)
{
    ShadowCameraParameters parameters;
    parameters.width = 64;
    parameters.height = 32;
    return std::make_shared<ShadowCameraNode>(name, Mat4::Identity(), group, std::weak_ptr<LightNode>(),
                                              parameters);
}

// The flag has to be set before the node goes into a scene, because AddChild reads it while
// registering.
std::shared_ptr<MeshNode> MakePart(const std::string& name, bool instanced)
{
    auto node = std::make_shared<MeshNode>(name, Mat4::Identity());
    node->SetInstanced(instanced);
    return node;
}

// Adds up the nodes over the groups, so the count doesn't depend on how the manager splits them by
// name.
size_t InstanceCount(const MeshManager& manager)
{
    size_t count = 0;
    for (const auto& [name, nodes] : manager.GetGroups())
    {
        count += nodes.size();
    }
    return count;
}

// Looks at direct children only: a grandchild of the group gives false.
bool IsUnder(const std::shared_ptr<SceneNode>& node, const std::shared_ptr<SceneNode>& group)
{
    const auto& children = group->GetChildren();
    return std::find(children.begin(), children.end(), node) != children.end();
}
} // namespace

TEST(Scene, StartsWithTheRootItsManagersAndTheFogDefaults)
{
    Scene scene(nullptr);
    ASSERT_NE(scene.GetRoot(), nullptr);
    EXPECT_EQ(scene.GetRoot()->GetName(), "Root Node");
    // Group 0 is there from the start; the root holds nothing else yet.
    ASSERT_EQ(scene.GetRoot()->GetChildren().size(), 1u);
    EXPECT_EQ(scene.GetRoot()->GetChildren()[0]->GetName(), "GroupID0");
    EXPECT_NE(scene.GetLightManager(), nullptr);
    EXPECT_NE(scene.GetShadowManager(), nullptr);
    EXPECT_NE(scene.GetMeshManager(), nullptr);
    EXPECT_EQ(scene.GetSceneFlag(), 1);
    EXPECT_FLOAT_EQ(scene.GetFogColor().x, 1.0f);
    EXPECT_FLOAT_EQ(scene.GetFogColor().w, 1.0f);
    EXPECT_FLOAT_EQ(scene.GetFogStart(), 1.0f);
    EXPECT_FLOAT_EQ(scene.GetFogRange(), 100.0f);
}

TEST(Scene, AddChildOfNothingIsRefusedAndChangesNothing)
{
    Scene scene(nullptr);
    EXPECT_FALSE(scene.AddChild(nullptr));
    EXPECT_TRUE(scene.GetRoot()->GetDefaultGroup()->GetChildren().empty());
    EXPECT_EQ(scene.GetRoot()->GetChildren().size(), 1u);
    // These two calls have no result to check: this part passes if they simply return.
    scene.RemoveChild(nullptr);
    scene.UnregisterNode(nullptr);
}

TEST(Scene, RegistrationFindsLightsAndShadowCamerasBelowTheBaseNode)
{
    Scene scene(nullptr);
    const auto base = std::make_shared<SceneNode>("actor base");
    const auto light = MakeLight("light");
    const auto camera = MakeShadowCamera("shadow camera", scene.GetRoot()->GetDefaultGroup());
    // The light is one level below the added node and the camera two, so registration has to go
    // down the subtree to find both.
    base->AddChild(light);
    light->AddChild(camera);

    EXPECT_TRUE(scene.AddChild(base));
    EXPECT_TRUE(IsUnder(base, scene.GetRoot()->GetDefaultGroup()));
    EXPECT_TRUE(scene.GetLightManager()->IsRegistered(light));
    EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), camera);
    // No device: the camera is kept, no shadow map is made.
    EXPECT_EQ(scene.GetShadowManager()->GetShadowMap(), nullptr);
    EXPECT_FLOAT_EQ(scene.GetShadowManager()->GetViewport().Width, 64.0f);
    EXPECT_FLOAT_EQ(scene.GetShadowManager()->GetViewport().Height, 32.0f);
}

TEST(Scene, OnlyInstancedTreesReachTheMeshManager)
{
    struct Case
    {
        const char* what;
        bool parentInstanced;
        bool childInstanced;
        size_t expectedInstances;
    };
    // The mesh manager takes every mesh node below a flagged one, whatever the child's own flag.
    const Case cases[] = {{"neither flagged", false, false, 0},
                          {"both flagged", true, true, 2},
                          {"only the child", false, true, 1},
                          {"only the parent", true, false, 2}};
    // In the both-flagged row the child qualifies twice, by its own flag and through its parent,
    // yet the expected count is 2, not 3: an instance is held once. With only the child flagged,
    // the parent is passed over and the search still goes on below it, giving 1.
    for (const Case& each : cases)
    {
        Scene scene(nullptr);
        const auto parent = MakePart("model.obj/parent", each.parentInstanced);
        const auto child = MakePart("model.obj/child", each.childInstanced);
        parent->AddChild(child);
        EXPECT_TRUE(scene.AddChild(parent)) << each.what;
        EXPECT_EQ(InstanceCount(*scene.GetMeshManager()), each.expectedInstances) << each.what;
    }
}

TEST(Scene, RegistrationHappensEvenWhenTheRootRefuses)
{
    Scene scene(nullptr);
    const auto light = MakeLight("light");
    ASSERT_TRUE(scene.AddChild(light));
    // Takes the light out of its manager while the tree keeps it, which sets up the mismatch that
    // the next AddChild meets.
    scene.UnregisterNode(light);
    EXPECT_FALSE(scene.GetLightManager()->IsRegistered(light));

    // Already in the tree: the root refuses, the light is registered all the same, and only once.
    EXPECT_FALSE(scene.AddChild(light));
    EXPECT_TRUE(scene.GetLightManager()->IsRegistered(light));
    EXPECT_FALSE(scene.AddChild(light));
    EXPECT_EQ(scene.GetLightManager()->GetPointLights().size(), 1u);
}

TEST(Scene, UnregisterNodeLeavesTheTreeAndTheShadowCameras)
{
    Scene scene(nullptr);
    const auto base = std::make_shared<SceneNode>("actor base");
    const auto light = MakeLight("light");
    const auto part = MakePart("model.obj/part", true);
    const auto plainPart = MakePart("model.obj/plain", false);
    const auto camera = MakeShadowCamera("shadow camera", scene.GetRoot()->GetDefaultGroup());
    base->AddChild(light);
    base->AddChild(part);
    base->AddChild(plainPart);
    base->AddChild(camera);
    scene.AddChild(base);
    // A non-instanced node put into the manager by hand is taken out as well.
    scene.GetMeshManager()->AddInstances(plainPart);
    // One instance came in through its flag, the other by the call above.
    ASSERT_EQ(InstanceCount(*scene.GetMeshManager()), 2u);

    // The call has to work on the subtree: base itself is neither a light nor a mesh, its children
    // are.
    scene.UnregisterNode(base);
    EXPECT_FALSE(scene.GetLightManager()->IsRegistered(light));
    EXPECT_EQ(InstanceCount(*scene.GetMeshManager()), 0u);
    EXPECT_TRUE(IsUnder(base, scene.GetRoot()->GetDefaultGroup()));
    EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), camera);
}

TEST(Scene, RemoveChildTakesTheSubtreeOutOfTheTreeAndEveryManager)
{
    struct Case
    {
        const char* what;
        int32_t groupId;
    };
    const Case cases[] = {{"default group", 0}, {"group 3", 3}};
    for (const Case& each : cases)
    {
        Scene scene(nullptr);
        // The id given to the node picks the group that AddChild puts it under: 3 leads to
        // GetGroup(3), 0 to the default group.
        const auto base = std::make_shared<SceneNode>("actor base", each.groupId);
        const auto light = MakeLight("light");
        const auto part = MakePart("model.obj/part", true);
        const auto camera = MakeShadowCamera("shadow camera", scene.GetRoot()->GetDefaultGroup());
        base->AddChild(light);
        base->AddChild(part);
        part->AddChild(camera);
        const auto stays = MakeLight("other light");
        scene.AddChild(base);
        scene.AddChild(stays);
        ASSERT_TRUE(IsUnder(base, scene.GetRoot()->GetGroup(each.groupId))) << each.what;

        scene.RemoveChild(base);
        // IsUnder dereferences the group, so this also relies on group 3 outliving its last child.
        EXPECT_FALSE(IsUnder(base, scene.GetRoot()->GetGroup(each.groupId))) << each.what;
        EXPECT_EQ(base->GetParent(), nullptr) << each.what;
        EXPECT_FALSE(scene.GetLightManager()->IsRegistered(light)) << each.what;
        EXPECT_EQ(InstanceCount(*scene.GetMeshManager()), 0u) << each.what;
        EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), nullptr) << each.what;
        // The rest of the scene is untouched, and the subtree itself stays whole.
        EXPECT_TRUE(scene.GetLightManager()->IsRegistered(stays)) << each.what;
        EXPECT_TRUE(IsUnder(stays, scene.GetRoot()->GetDefaultGroup())) << each.what;
        EXPECT_EQ(camera->GetParent(), part) << each.what;
    }
}

TEST(Scene, RemovingOneShadowCameraKeepsTheOthers)
{
    Scene scene(nullptr);
    const auto first = MakeShadowCamera("first", scene.GetRoot()->GetDefaultGroup());
    const auto second = MakeShadowCamera("second", scene.GetRoot()->GetDefaultGroup());
    scene.AddChild(first);
    scene.AddChild(second);
    // Which of the two leads is left open: the test takes whichever the manager returns and
    // removes that one first, so the other must step up.
    const std::shared_ptr<ShadowCameraNode> leader = scene.GetShadowManager()->GetShadowCamera();
    ASSERT_TRUE(leader == first || leader == second);
    const std::shared_ptr<ShadowCameraNode> other = leader == first ? second : first;

    scene.RemoveChild(leader);
    EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), other);
    scene.RemoveChild(other);
    EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), nullptr);
}
