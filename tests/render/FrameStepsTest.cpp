/*
 * Tests the per-frame steps that run on the CPU: the drift of the actor named camera1, the fitting
 * of a camera's aspect to the picture size, and the culling of instances against a frustum. Each
 * step is called directly with small hand-made inputs, and the tests are mostly tables whose
 * expected values can be worked out by hand. The drift test runs on a fake engine logic holding
 * the actors by name; the culling test fills a MeshManager and compares the visible index lists
 * per group.
 */
#include "render/FrameSteps.h"

#include "actors/Actor.h"
#include "actors/TransformComponent.h"
#include "math/Bounding.h"
#include "math/MathUtil.h"
#include "render/MeshManager.h"
#include "scene/BasicCameraNode.h"
#include "scene/MeshNode.h"
#include "tests/actors/FakeEngineLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The new position is x + 0.1 · seconds, less 2 if that is above 0. From -0.05 one second leads to
// 0.05, which becomes -1.95. From -0.5 thirty seconds lead to 2.5, which becomes 0.5 and stays
// there although it is still above 0.
TEST(FrameSteps, DriftMovesAlongXAtATenthPerSecondAndJumpsBackOncePastZero)
{
    const struct
    {
        float x;
        int64_t delta;
        float expected;
    } cases[] = {
        {-0.05f, 1'000'000'000, -1.95f},                                       // passes 0: back by 2
        {-1.0f, 1'000'000'000, -0.9f},   {-1.99f, 0, -1.99f}, {0.0f, 0, 0.0f}, // 0 itself is not past 0
        {-0.5f, 30'000'000'000, 0.5f}, // one jump back per frame, however long the frame
        {-1.0f, 16'000'000, -0.9984f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FrameSteps::DriftX(c.x, c.delta), c.expected, 1e-5f)
            << c.x << " after " << c.delta << " ns";
}

// Goes through three states of the actor map in turn: no camera1, a camera1 without a transform,
// and a camera1 with one. A second actor with a transform is present throughout to show that
// others stay put.
TEST(FrameSteps, DriftMovesOnlyTheTransformOfCamera1)
{
    ScopedFakeLogic scoped;
    FakeEngineLogic& logic = *scoped.logic;
    auto addActor = [&](const std::string& name, bool withTransform, const Vec3& position)
    {
        auto actor = std::make_shared<Actor>(static_cast<ActorId>(logic.actors.size() + 1));
        actor->SetName(name);
        std::shared_ptr<TransformComponent> transform;
        // An actor made without a transform makes this helper return null, so its result may be
        // used only when withTransform was set.
        if (withTransform)
        {
            transform = std::make_shared<TransformComponent>();
            transform->SetPosition(position);
            transform->SetOwner(actor);
            actor->AddComponent(transform);
        }
        logic.actors[name] = actor;
        return transform;
    };
    const auto other = addActor("camera2", true, {-1.0f, 0.0f, 0.0f});
    FrameSteps::DriftCamera(logic, {1'000'000'000, 1'000'000'000});
    EXPECT_FLOAT_EQ(other->GetPosition().x, -1.0f) << "without camera1 nothing moves";

    addActor("camera1", false, {});
    FrameSteps::DriftCamera(logic,
                            {1'000'000'000, 2'000'000'000}); // an actor without a transform is left alone

    logic.actors.erase("camera1");
    const auto camera = addActor("camera1", true, {-1.0f, 2.0f, 3.0f});
    // Read after the set-up, since placing the actor may already have counted as a change. The
    // drift must then add exactly one.
    const uint32_t changes = camera->GetChangeCount();
    FrameSteps::DriftCamera(logic, {1'000'000'000, 3'000'000'000});
    EXPECT_NEAR(camera->GetPosition().x, -0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(camera->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(camera->GetPosition().z, 3.0f);
    EXPECT_EQ(camera->GetChangeCount(), changes + 1) << "the scene hears of the move";
    EXPECT_FLOAT_EQ(other->GetPosition().x, -1.0f);
}

// An instanced node of a group with a unit box at position.
std::shared_ptr<MeshNode> Instance(const std::string& group, const Vec3& position)
{
    // The box reaches 0.5 to each side of the position, so a node at z = 100.3 covers 99.8 to
    // 100.8.
    auto node = std::make_shared<MeshNode>(group, MatrixTranslation(position));
    node->SetInstanced(true);
    node->SetModelBox({{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}});
    node->UpdateWorldTransform();
    return node;
}

std::vector<uint32_t> VisibleIndices(MeshManager& meshes, const std::string& group)
{
    // Subscripting the map creates a missing entry, so a group that has no list reads as an empty
    // one.
    std::vector<uint32_t> indices;
    for (const InstanceIndex& index : meshes.GetVisibleInstances()[group])
        indices.push_back(index.Index);
    return indices;
}

// Fitting reports whether it changed the camera. 400 × 300 has the same 4:3 shape as 800 × 600 and
// must report nothing, and a picture with a zero side must leave the camera alone, as it has no
// usable aspect.
TEST(FrameSteps, TheCameraTakesTheShapeOfThePictureItIsDrawnInto)
{
    const struct
    {
        const char* name;
        uint32_t width, height;
        bool changes;
        float aspect; // afterwards
    } cases[] = {
        {"the size the camera was made for", 800, 600, false, 4.0f / 3.0f},
        {"the same shape at another size", 400, 300, false, 4.0f / 3.0f},
        {"a window made wide", 1280, 720, true, 16.0f / 9.0f},
        {"a window made tall", 300, 600, true, 0.5f},
        {"a single pixel row", 640, 1, true, 640.0f},
        {"a minimised window (no width)", 0, 600, false, 4.0f / 3.0f},
        {"a minimised window (no height)", 800, 0, false, 4.0f / 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BasicCameraNode camera("camera", Mat4::Identity(), 1.0f, 800.0f / 600.0f, 0.5f, 50.0f);
        const Mat4 before = camera.GetProjection();
        EXPECT_EQ(FrameSteps::FitCameraAspect(camera, c.width, c.height), c.changes);
        // The tolerance grows with the aspect: at 640 an absolute 1e-5 would be finer than a float
        // can hold.
        EXPECT_NEAR(camera.GetAspect(), c.aspect, c.aspect * 1e-5f);
        EXPECT_NEAR(camera.GetFovY(), 1.0f, 1e-5f) << "the vertical field of view stays";
        if (c.changes)
        {
            // Near and far must survive the fit too, so the expected matrix is built with the
            // camera's original 0.5 and 50. The aspect affects entry (0, 0) but not (1, 1).
            const Mat4 expected = MatrixPerspectiveFovLH(1.0f, c.aspect, 0.5f, 50.0f);
            EXPECT_NEAR(camera.GetProjection()(0, 0), expected(0, 0), 1e-4f * expected(0, 0));
            EXPECT_NEAR(camera.GetProjection()(1, 1), expected(1, 1), 1e-4f);
        }
        else
            EXPECT_EQ(camera.GetProjection(), before) << "an unchanged shape keeps the matrices untouched";
        // Fitting again to the same picture changes nothing more.
        EXPECT_FALSE(FrameSteps::FitCameraAspect(camera, c.width, c.height));
    }
}

TEST(FrameSteps, CullingListsEveryInstanceNotEntirelyOutsideTheFrustum)
{
    MeshManager meshes(nullptr);
    // A camera at the origin looking along +z, 90 degrees, near 0.1, far 100.
    const BoundingFrustum frustum =
        BoundingFrustum::CreateFromMatrix(MatrixPerspectiveFovLH(kPiOver2, 1.0f, 0.1f, 100.0f));
    // At 90 degrees and a square aspect the right plane is x = z. The rock at x = 5.3, z = 5 spans
    // x 4.8 to 5.8 and z 4.5 to 5.5, so part of it lies on either side. The one at z = 101 begins
    // at 100.5 and is wholly beyond the far plane.
    const struct
    {
        const char* group;
        Vec3 position;
        bool visible;
    } instances[] = {
        {"rock", {0.0f, 0.0f, 5.0f}, true},    // in front
        {"rock", {0.0f, 0.0f, -5.0f}, false},  // behind the camera
        {"rock", {5.3f, 0.0f, 5.0f}, true},    // straddles the right plane
        {"rock", {0.0f, 0.0f, 100.3f}, true},  // straddles the far plane
        {"rock", {0.0f, 0.0f, 101.0f}, false}, // beyond the far plane
        {"tree", {-20.0f, 0.0f, 5.0f}, false}, // far left
        {"tree", {0.0f, 3.0f, 10.0f}, true},
    };
    std::vector<uint32_t> expectedRock;
    std::vector<uint32_t> expectedTree;
    for (const auto& instance : instances)
    {
        std::vector<uint32_t>& expected = std::string(instance.group) == "rock" ? expectedRock : expectedTree;
        // An instance's index is its place within its own group, which is the group's size before
        // it is added. The expected lists come to 0, 2, 3 for the rocks and 1 for the trees.
        const uint32_t index = static_cast<uint32_t>(
            meshes.GetGroups().count(instance.group) ? meshes.GetGroups().at(instance.group).size() : 0);
        meshes.AddInstances(Instance(instance.group, instance.position));
        if (instance.visible)
            expected.push_back(index);
    }
    // A stale list from an earlier frame is replaced, not extended.
    meshes.GetVisibleInstances()["rock"].push_back(InstanceIndex{42});

    FrameSteps::CullInstances(meshes, frustum);
    EXPECT_EQ(VisibleIndices(meshes, "rock"), expectedRock);
    EXPECT_EQ(VisibleIndices(meshes, "tree"), expectedTree);

    // The same instances seen from a camera turned around: the one behind is now the one in view.
    const BoundingFrustum turned = frustum.Transform(MatrixRotationY(kPi));
    FrameSteps::CullInstances(meshes, turned);
    // Half a turn about y makes the frustum look along -z, where only the rock at z = -5 lies. The
    // previous 0, 2, 3 must be gone from the list.
    EXPECT_EQ(VisibleIndices(meshes, "rock"), std::vector<uint32_t>{1});
}
} // namespace
