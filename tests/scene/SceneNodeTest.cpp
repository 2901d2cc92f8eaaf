/*
 * Checks the scene tree's base node: its transforms, child lists, bounds, flags and walks. A
 * node's world matrix is its parent's world times its own to-world matrix, and transform changes
 * travel down the tree while bounds grow upward through parent links. A node can also be listed by
 * another without having it as parent, and several tests pin down how the two cases differ. World
 * scale needs an explicit update after SetScale, and tree calls need nodes owned by a shared_ptr.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "scene/IVisitor.h"
#include "scene/SceneNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// Nodes are made through make_shared because AddChild and Accept throw on a node that no
// shared_ptr owns.
std::shared_ptr<SceneNode> MakeNode(const std::string& name, const Mat4& toWorld = Mat4::Identity())
{
    return std::make_shared<SceneNode>(name, toWorld);
}

// The translation sits in the fourth row, as matrices here follow the row-vector layout.
Vec3 Translation(const Mat4& m)
{
    return ToVec3(m.r[3]);
}

// Copies name and flags at the moment of the visit, since Accept clears the flags afterwards. Both
// vectors grow together, so one index refers to the same node in each.
class RecordingVisitor : public IVisitor
{
public:
    void Visit(const std::shared_ptr<SceneNode>& node) override
    {
        names.push_back(node->GetName());
        flagsSeen.push_back(node->GetFlags());
    }

    std::vector<std::string> names;
    std::vector<uint32_t> flagsSeen;
};

// Counts the device callbacks that reach it.
class CountingNode : public SceneNode
{
public:
    using SceneNode::SceneNode;

    int32_t OnRestore() override
    {
        // Counting comes before the base call, which carries on to the children; without that
        // call, nodes further down would not be reached.
        ++restores;
        return SceneNode::OnRestore();
    }
    int32_t OnLostDevice() override
    {
        ++lostDevices;
        return SceneNode::OnLostDevice();
    }

    int restores = 0;
    int lostDevices = 0;
};

// Holds children the way the scene root holds its group nodes: listed, but not as their parent.
class HolderNode : public SceneNode
{
public:
    using SceneNode::SceneNode;
    // The child enters the list but gets no parent link, so GetParent on it stays null.
    void Hold(std::shared_ptr<SceneNode> child) { AppendDetachedChild(std::move(child)); }
};
} // namespace

TEST(SceneNodeConstruction, FormsSetTransformsScaleFlagsAndGroup)
{
    const Mat4 toWorld = MatrixRotationY(0.3f) * MatrixTranslation(1.0f, 2.0f, 3.0f);

    const SceneNode plain("plain");
    EXPECT_EQ(plain.GetName(), "plain");
    EXPECT_EQ(plain.GetWorld(), Mat4::Identity());
    EXPECT_EQ(plain.GetGroupId(), 0);
    // A new node starts with its four lowest flag bits set, so tests that look for one particular
    // bit clear them first.
    EXPECT_EQ(plain.GetFlags(), 15u);
    ExpectVec3Near(plain.GetScale(), {1, 1, 1}, 0.0f);

    const SceneNode grouped("grouped", -7);
    EXPECT_EQ(grouped.GetGroupId(), -7);
    EXPECT_EQ(grouped.GetToWorld(), Mat4::Identity());

    const SceneNode placed("placed", toWorld);
    // With just a to-world matrix given, the constructor has to derive the inverse itself.
    ExpectMatrixNear(placed.GetFromWorld(), Inverse(toWorld));
    EXPECT_EQ(placed.GetWorld(), toWorld);
    ExpectMatrixNear(placed.GetWorldInverse(), Inverse(toWorld));

    // A given from-world is trusted as it is: a root node's world inverse is its from-world.
    const Mat4 fromWorld = MatrixScaling(2.0f, 2.0f, 2.0f);
    const SceneNode explicitInverse("explicit", toWorld, fromWorld);
    EXPECT_EQ(explicitInverse.GetFromWorld(), fromWorld);
    EXPECT_EQ(explicitInverse.GetWorldInverse(), fromWorld);
}

// Each case compares a whole matrix with the parent-times-child product; the checks after the loop
// repeat two cases with plain numbers, so that an error in the expected matrices cannot hide.
TEST(SceneNodeWorld, ChildWorldIsParentWorldTimesToWorld)
{
    struct Case
    {
        const char* what;
        Mat4 parent;
        Mat4 child;
        Mat4 expectedWorld;
    };
    const Case cases[] = {
        {"translations add", MatrixTranslation(10, 0, 0), MatrixTranslation(1, 2, 3),
         MatrixTranslation(11, 2, 3)},
        // The child's offset is not turned by the parent's rotation: rotation from the parent, translation
        // row from the child.
        {"parent rotation keeps child offset", MatrixRotationY(kPiOver2), MatrixTranslation(1, 0, 0),
         MatrixRotationY(kPiOver2) * MatrixTranslation(1, 0, 0)},
        {"child rotation follows parent translation", MatrixTranslation(0, 5, 0), MatrixRotationX(0.5f),
         MatrixTranslation(0, 5, 0) * MatrixRotationX(0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto parent = MakeNode("parent", c.parent);
        const auto child = MakeNode("child", c.child);
        ASSERT_TRUE(parent->AddChild(child));
        ExpectMatrixNear(child->GetWorld(), c.expectedWorld);
        // Multiplying by the inverse catches a world inverse that was not refreshed when the child
        // gained its parent.
        ExpectMatrixNear(child->GetWorld() * child->GetWorldInverse(), Mat4::Identity());
    }

    const auto parent = MakeNode("parent", MatrixTranslation(10, 0, 0));
    const auto child = MakeNode("child", MatrixTranslation(1, 2, 3));
    parent->AddChild(child);
    ExpectVec3Near(Translation(child->GetWorld()), {11, 2, 3});
    // For pure translations the inverse is the negated sum: −(10 + 1), −(0 + 2), −(0 + 3).
    ExpectVec3Near(Translation(child->GetWorldInverse()), {-11, -2, -3});

    const auto rotated = MakeNode("rotated", MatrixRotationY(kPiOver2));
    const auto offset = MakeNode("offset", MatrixTranslation(1, 0, 0));
    rotated->AddChild(offset);
    // The reverse product, child times parent, would turn the offset to (0, 0, −1). Here it stays
    // (1, 0, 0), while the rotation rows still come from the parent.
    ExpectVec3Near(Translation(offset->GetWorld()), {1, 0, 0});
    ExpectVec3Near(ToVec3(offset->GetWorld().r[0]), ToVec3(MatrixRotationY(kPiOver2).r[0]));
}

TEST(SceneNodeWorld, TransformChangesReachTheWholeSubtreeAndRemovalRestoresToWorld)
{
    const auto root = MakeNode("root");
    const auto middle = MakeNode("middle", MatrixTranslation(0, 1, 0));
    const auto leaf = MakeNode("leaf", MatrixTranslation(0, 0, 1));
    root->AddChild(middle);
    middle->AddChild(leaf);

    // The leaf is two levels down, so its world adds all three offsets: (5, 0, 0) + (0, 1, 0) +
    // (0, 0, 1) = (5, 1, 1).
    root->SetTransform(MatrixTranslation(5, 0, 0));
    ExpectVec3Near(Translation(leaf->GetWorld()), {5, 1, 1});
    ExpectVec3Near(Translation(leaf->GetWorldInverse()), {-5, -1, -1});

    // Removal has to recompute the whole detached subtree: middle falls back to its own to-world
    // matrix, and the leaf loses the root's 5 in x as well.
    EXPECT_TRUE(root->RemoveChild(middle));
    EXPECT_EQ(middle->GetParent(), nullptr);
    ExpectVec3Near(Translation(middle->GetWorld()), {0, 1, 0});
    ExpectVec3Near(Translation(leaf->GetWorld()), {0, 1, 1});
}

TEST(SceneNodeChildren, AddAndRemoveRules)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    const auto grandchild = MakeNode("grandchild");

    EXPECT_FALSE(root->AddChild(nullptr));
    EXPECT_TRUE(root->AddChild(child));
    // The duplicate is refused without a second entry, and the parent link is left alone.
    EXPECT_FALSE(root->AddChild(child));
    EXPECT_EQ(root->GetChildren().size(), 1u);
    EXPECT_EQ(child->GetParent(), root);

    child->AddChild(grandchild);
    // RemoveChild looks at direct children, so a deeper descendant is refused and keeps its
    // parent.
    EXPECT_FALSE(root->RemoveChild(grandchild));
    EXPECT_FALSE(root->RemoveChild(nullptr));
    EXPECT_EQ(grandchild->GetParent(), child);

    // Removal keeps the order of the remaining children.
    const auto a = MakeNode("a");
    const auto b = MakeNode("b");
    const auto c = MakeNode("c");
    const auto list = MakeNode("list");
    list->AddChild(a);
    list->AddChild(b);
    list->AddChild(c);
    EXPECT_TRUE(list->RemoveChild(b));
    ASSERT_EQ(list->GetChildren().size(), 2u);
    EXPECT_EQ(list->GetChildren()[0], a);
    EXPECT_EQ(list->GetChildren()[1], c);
    EXPECT_EQ(b->GetParent(), nullptr);
}

TEST(SceneNodeChildren, LoopsAreRefused)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    const auto grandchild = MakeNode("grandchild");
    root->AddChild(child);
    child->AddChild(grandchild);

    // Three ways to close a loop: a node under itself, under its grandchild, and under its own
    // child.
    EXPECT_FALSE(root->AddChild(root));
    EXPECT_FALSE(grandchild->AddChild(root));
    EXPECT_FALSE(grandchild->AddChild(child));
    EXPECT_TRUE(grandchild->GetChildren().empty());

    // A loop closed through a child listed without parent link is found as well.
    const auto holder = std::make_shared<HolderNode>("holder");
    const auto held = MakeNode("held");
    // Held has no parent link, so a check that just climbed from held through GetParent would
    // never meet holder. The loop shows up only in holder's child list.
    holder->Hold(held);
    EXPECT_FALSE(held->AddChild(holder));

    // The refused trees stay usable: a full update terminates.
    root->UpdateWorldTransform();
    holder->UpdateWorldTransform();
    EXPECT_EQ(grandchild->GetParent(), child);
}

TEST(SceneNodeChildren, AddingANodeThatHasAParentMovesIt)
{
    const auto first = MakeNode("first", MatrixTranslation(1, 0, 0));
    const auto second = MakeNode("second", MatrixTranslation(0, 2, 0));
    const auto child = MakeNode("child");
    first->AddChild(child);

    // Adding to a new parent removes the child from the old list first, so it is never left in two
    // lists by AddChild.
    EXPECT_TRUE(second->AddChild(child));
    EXPECT_TRUE(first->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), second);
    // The child's own matrix is the identity, so its world is exactly the new parent's, with no
    // trace of the former one.
    ExpectVec3Near(Translation(child->GetWorld()), {0, 2, 0});

    // Taking the child straight out of the other list must not leave a dangling reference behind.
    EXPECT_TRUE(first->AddChild(second->GetChildren()[0]));
    EXPECT_TRUE(second->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), first);
}

TEST(SceneNodeChildren, ASharedChildStaysUnderItsParentAndIsListedInBoth)
{
    const auto first = MakeNode("first", MatrixTranslation(1, 0, 0));
    const auto second = MakeNode("second", MatrixTranslation(0, 2, 0));
    const auto child = MakeNode("child", MatrixTranslation(0, 0, 3));
    ASSERT_TRUE(first->AddChild(child));

    // Sharing adds a list entry and leaves the parent link, and therefore the world matrix, with
    // the first node: (1, 0, 0) + (0, 0, 3), without second's y of 2.
    EXPECT_TRUE(second->AddSharedChild(child));
    ASSERT_EQ(first->GetChildren().size(), 1u);
    ASSERT_EQ(second->GetChildren().size(), 1u);
    EXPECT_EQ(second->GetChildren()[0], child);
    EXPECT_EQ(child->GetParent(), first);
    ExpectVec3Near(Translation(child->GetWorld()), {1, 0, 3});
    EXPECT_FALSE(second->AddSharedChild(child)) << "listed once";
    EXPECT_FALSE(child->AddSharedChild(second)) << "a loop through the shared child";

    // Taken out of the list that shares it, the child keeps its parent; out of its parent's, it has none.
    EXPECT_TRUE(second->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), first);
    ExpectVec3Near(Translation(child->GetWorld()), {1, 0, 3});
    EXPECT_TRUE(second->AddSharedChild(child));
    // Removing the child from its parent's list clears the link but does not touch the list that
    // shares it, so second still holds a child with no parent.
    EXPECT_TRUE(first->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(second->GetChildren().size(), 1u);

    // Without a parent it is simply added.
    const auto lone = MakeNode("lone");
    EXPECT_TRUE(second->AddSharedChild(lone));
    EXPECT_EQ(lone->GetParent(), second);
}

TEST(SceneNodeChildren, SetParentMovesDetachesAndEndsWithOneEntry)
{
    const auto a = MakeNode("a", MatrixTranslation(3, 0, 0));
    const auto b = MakeNode("b", MatrixTranslation(0, 0, 4));
    const auto node = MakeNode("node", MatrixTranslation(1, 1, 1));

    // SetParent does the list work too; no separate AddChild is needed.
    node->SetParent(a);
    EXPECT_EQ(node->GetParent(), a);
    ExpectVec3Near(Translation(node->GetWorld()), {4, 1, 1});

    // The node leaves a's list, and its world becomes (0, 0, 4) + (1, 1, 1) = (1, 1, 5).
    node->SetParent(b);
    EXPECT_TRUE(a->GetChildren().empty());
    ASSERT_EQ(b->GetChildren().size(), 1u);
    ExpectVec3Near(Translation(node->GetWorld()), {1, 1, 5});

    // The model-copy sequence: AddChild, then SetParent to the same node.
    const auto other = MakeNode("other");
    b->AddChild(other);
    // Setting the current parent again removes the entry and appends it anew, so the order changes
    // from node, other to other, node, and the count stays at two.
    node->SetParent(b);
    ASSERT_EQ(b->GetChildren().size(), 2u);
    EXPECT_EQ(b->GetChildren()[0], other);
    EXPECT_EQ(b->GetChildren()[1], node);

    // A null parent detaches the node: it leaves b's list, and its world is its own to-world
    // matrix again.
    node->SetParent(nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(b->GetChildren().size(), 1u);
    ExpectVec3Near(Translation(node->GetWorld()), {1, 1, 1});
}

TEST(SceneNodeChildren, NodesOutsideSharedOwnershipFailWithBadWeakPtr)
{
    // An object on the stack has no shared_ptr control block, so a shared pointer to itself cannot
    // be formed.
    SceneNode stackNode("stack");
    RecordingVisitor visitor;
    EXPECT_THROW(stackNode.AddChild(MakeNode("child")), std::bad_weak_ptr);
    EXPECT_THROW(stackNode.Accept(visitor), std::bad_weak_ptr);
    // The throw comes before the list is changed, so a failed AddChild leaves no half-added child.
    EXPECT_TRUE(stackNode.GetChildren().empty());
}

// The default box has extents of 0.1 around the origin. Each case moves, scales or turns it, and
// with no children the subtree box must equal the world box.
TEST(SceneNodeBounds, WorldBoxFollowsWorldAndWorldScale)
{
    struct Case
    {
        const char* what;
        Mat4 toWorld;
        Vec3 scale;
        Vec3 center;
        Vec3 extents;
    };
    const Case cases[] = {
        {"default box", Mat4::Identity(), {1, 1, 1}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}},
        {"scale 2", Mat4::Identity(), {2, 2, 2}, {0, 0, 0}, {0.2f, 0.2f, 0.2f}},
        {"moved", MatrixTranslation(1, 2, 3), {1, 1, 1}, {1, 2, 3}, {0.1f, 0.1f, 0.1f}},
        // The world matrix is applied before the scale, as for the drawn meshes: the position scales too.
        {"moved and scaled", MatrixTranslation(1, 0, 0), {2, 3, 1}, {2, 0, 0}, {0.2f, 0.3f, 0.1f}},
        {"turned", MatrixRotationY(kPiOver2), {1, 1, 1}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto node = MakeNode("node", c.toWorld);
        node->SetScale(c.scale);
        // SetScale on its own does not refresh the world scale or the boxes, so this call has to
        // follow it.
        node->UpdateWorldScaleAndBounds();
        // In the moved and scaled case, centre x is 1 × 2 = 2 and the extents are 0.1 × (2, 3, 1)
        // = (0.2, 0.3, 0.1).
        ExpectBoxNear(node->GetWorldBox(), c.center, c.extents);
        ExpectBoxNear(node->GetSubtreeBox(), c.center, c.extents);
    }

    // A quarter turn about y swaps the x and z extents of an uneven box.
    const auto turned = MakeNode("turned", MatrixRotationY(kPiOver2));
    // SetModelBox refreshes the world box by itself, with no update call in between.
    turned->SetModelBox(BoundingBox{{0, 0, 0}, {3, 1, 0.5f}});
    ExpectBoxNear(turned->GetWorldBox(), {0, 0, 0}, {0.5f, 1, 3});
}

TEST(SceneNodeBounds, WorldScaleMultipliesDownTheTree)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    const auto leaf = MakeNode("leaf");
    root->AddChild(child);
    child->AddChild(leaf);

    root->SetScale({2, 2, 2});
    child->SetScale({1, 3, 1});
    // One call at the top, after both scales are set, covers the subtree. The product is per axis:
    // (2, 2, 2) × (1, 3, 1) = (2, 6, 2), and the leaf adds a factor of 1.
    root->UpdateWorldScaleAndBounds();
    ExpectVec3Near(child->GetWorldScale(), {2, 6, 2});
    ExpectVec3Near(leaf->GetWorldScale(), {2, 6, 2});
    ExpectBoxNear(leaf->GetWorldBox(), {0, 0, 0}, {0.2f, 0.6f, 0.2f});

    // Without a parent the node's own scale is its world scale.
    child->SetParent(nullptr);
    ExpectVec3Near(child->GetWorldScale(), {1, 3, 1});
    ExpectVec3Near(leaf->GetWorldScale(), {1, 3, 1});
}

TEST(SceneNodeBounds, SubtreeBoxMergesChildrenAndSphereEnclosesIt)
{
    const auto root = MakeNode("root");
    // Adding a child is enough to grow the parent's box; no update call follows.
    root->AddChild(MakeNode("right", MatrixTranslation(4, 0, 0)));
    root->AddChild(MakeNode("below", MatrixTranslation(0, -2, 0)));

    // From (−0.1, −2.1, −0.1) to (4.1, 0.1, 0.1).
    ExpectBoxNear(root->GetSubtreeBox(), {2.0f, -1.0f, 0.0f}, {2.1f, 1.1f, 0.1f});
    const BoundingSphere& sphere = root->GetSubtreeSphere();
    ExpectVec3Near(sphere.Center, {2.0f, -1.0f, 0.0f});
    // The radius is the half-diagonal of the box, √(2.1² + 1.1² + 0.1²) ≈ 2.37, so the sphere
    // passes through the corners.
    EXPECT_NEAR(sphere.Radius, Length3(Vec3{2.1f, 1.1f, 0.1f}), 1e-4f);
}

TEST(SceneNodeBounds, FullUpdateMergesDirectChildrenOnly)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    const auto far = MakeNode("far", MatrixTranslation(0, 0, 30));
    root->AddChild(child);
    child->AddChild(far);

    // The full update discards what earlier AddChild calls had merged into the boxes and builds
    // them anew.
    root->UpdateWorldTransform();
    // The child's subtree holds the far grandchild, but a full update builds each subtree box from the node's
    // world box and its children's world boxes: deeper nodes reach an ancestor only through UpdateBounds.
    ExpectBoxNear(child->GetSubtreeBox(), {0, 0, 15}, {0.1f, 0.1f, 15.1f});
    ExpectBoxNear(root->GetSubtreeBox(), {0, 0, 0}, {0.1f, 0.1f, 0.1f});
    // UpdateBounds climbs the parent links, so the far node's z of 30.1 reaches the root past the
    // child: −0.1 to 30.1 is centre 15, extent 15.1.
    far->UpdateBounds();
    ExpectBoxNear(root->GetSubtreeBox(), {0, 0, 15}, {0.1f, 0.1f, 15.1f});
}

TEST(SceneNodeBounds, ChangesBelowGrowEveryAncestor)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    const auto leaf = MakeNode("leaf");
    root->AddChild(child);
    child->AddChild(leaf);

    // The leaf's box spans x in [9, 11]; the ancestors' boxes reach down to −0.1 from their own.
    leaf->SetModelBox(BoundingBox{{10, 0, 0}, {1, 1, 1}});
    // Joining −0.1 to 0.1 with 9 to 11 gives −0.1 to 11: centre 5.45, extent 5.55. The y and z
    // extents are simply the leaf's 1.
    ExpectBoxNear(child->GetSubtreeBox(), {5.45f, 0, 0}, {5.55f, 1, 1});
    ExpectBoxNear(root->GetSubtreeBox(), {5.45f, 0, 0}, {5.55f, 1, 1});

    // Growth only: shrinking the leaf again leaves the ancestors as they were...
    leaf->SetModelBox(BoundingBox{{0, 0, 0}, {0.1f, 0.1f, 0.1f}});
    // The leaf's own subtree box does shrink; the growth-only rule concerns its ancestors.
    ExpectBoxNear(leaf->GetSubtreeBox(), {0, 0, 0}, {0.1f, 0.1f, 0.1f});
    ExpectBoxNear(child->GetSubtreeBox(), {5.45f, 0, 0}, {5.55f, 1, 1});
    ExpectBoxNear(root->GetSubtreeBox(), {5.45f, 0, 0}, {5.55f, 1, 1});
    // ...until a full update recomputes them from the current world boxes.
    root->UpdateWorldTransform();
    ExpectBoxNear(child->GetSubtreeBox(), {0, 0, 0}, {0.1f, 0.1f, 0.1f});
    ExpectBoxNear(root->GetSubtreeBox(), {0, 0, 0}, {0.1f, 0.1f, 0.1f});
}

TEST(SceneNodeBounds, DetachedChildrenKeepTheirOwnWorldAndDoNotGrowTheHolder)
{
    const auto holder = std::make_shared<HolderNode>("holder", MatrixTranslation(100, 0, 0));
    const auto group = MakeNode("group");
    // Group is listed by the holder without a parent link, so neither the holder's transform can
    // reach it nor its bounds climb out of it.
    holder->Hold(group);
    EXPECT_EQ(group->GetParent(), nullptr);

    group->AddChild(MakeNode("far", MatrixTranslation(0, 50, 0)));
    EXPECT_EQ(group->GetWorld(), Mat4::Identity());
    // The far node covers y 49.9 to 50.1, so the group spans −0.1 to 50.1: centre 25, extent 25.1.
    ExpectBoxNear(group->GetSubtreeBox(), {0, 25, 0}, {0.1f, 25.1f, 0.1f});
    ExpectBoxNear(holder->GetSubtreeBox(), {100, 0, 0}, {0.1f, 0.1f, 0.1f});
}

TEST(SceneNodeWalk, AcceptVisitsPreOrderAndClearsFlags)
{
    const auto root = MakeNode("root");
    const auto a = MakeNode("a");
    const auto b = MakeNode("b");
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(MakeNode("a1"));
    a->AddChild(MakeNode("a2"));
    // Giving b a single known bit makes its recorded value differ from the full set the other
    // nodes still carry.
    b->ClearFlag(SceneNodeFlag::kAll);
    b->SetFlag(SceneNodeFlag::kCamera);

    RecordingVisitor visitor;
    root->Accept(visitor);
    // Pre-order visits a node before its children and finishes one branch before the next, which
    // puts b last, at index 4.
    EXPECT_EQ(visitor.names, (std::vector<std::string>{"root", "a", "a1", "a2", "b"}));
    // The visitor sees the flags as they were collected; they are cleared after the visit.
    EXPECT_EQ(visitor.flagsSeen[4], SceneNodeFlag::kCamera);
    EXPECT_EQ(visitor.flagsSeen[0], SceneNodeFlag::kAll);
    for (const auto& node : {root, a, b, a->GetChildren()[0]})
    {
        EXPECT_EQ(node->GetFlags(), 0u) << node->GetName();
    }
}

// The walk has to cope with child lists that change while it iterates over them.
TEST(SceneNodeWalk, AVisitorMayRemoveNodesDuringTheWalk)
{
    class PruningVisitor : public IVisitor
    {
    public:
        void Visit(const std::shared_ptr<SceneNode>& node) override
        {
            visited.push_back(node->GetName());
            if (node->GetName() == "a")
            {
                // The parent is held before the removal, because removing the node clears its
                // parent link.
                const std::shared_ptr<SceneNode> parent = node->GetParent();
                parent->RemoveChild(node);
                // With "a" already gone, the front of the list is "b", so the root's list is empty
                // before the walk returns to it and "b" is not visited.
                parent->RemoveChild(parent->GetChildren().front());
            }
        }
        std::vector<std::string> visited;
    };

    const auto root = MakeNode("root");
    root->AddChild(MakeNode("a"));
    root->AddChild(MakeNode("b"));
    root->GetChildren()[0]->AddChild(MakeNode("a1"));
    PruningVisitor visitor;
    root->Accept(visitor);
    // "a" was only held by the list it removed itself from; its own walk still reaches its child.
    EXPECT_EQ(visitor.visited, (std::vector<std::string>{"root", "a", "a1"}));
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST(SceneNodeWalk, OnUpdateRefreshesOnlyNodesWithTheTransformBit)
{
    const auto root = MakeNode("root");
    const auto child = MakeNode("child");
    root->AddChild(child);
    root->SetScale({3, 3, 3});

    // Cleared after SetScale, so that any bit raised while building the tree cannot trigger the
    // refresh.
    root->ClearFlag(SceneNodeFlag::kAll);
    root->SetFlag(SceneNodeFlag::kCamera | SceneNodeFlag::kLightData);
    child->ClearFlag(SceneNodeFlag::kAll);
    // Neither bit set is the transform bit, so the world scales stay at 1 although the root's
    // scale is 3. The flags are cleared all the same.
    root->OnUpdate();
    ExpectVec3Near(root->GetWorldScale(), {1, 1, 1});
    ExpectVec3Near(child->GetWorldScale(), {1, 1, 1});
    EXPECT_EQ(root->GetFlags(), 0u);

    root->SetFlag(SceneNodeFlag::kTransform);
    root->OnUpdate();
    // The child has no flag set, yet its scale changes: refreshing a flagged node covers the nodes
    // below it.
    ExpectVec3Near(child->GetWorldScale(), {3, 3, 3});
    ExpectBoxNear(root->GetSubtreeBox(), {0, 0, 0}, {0.3f, 0.3f, 0.3f});
    EXPECT_EQ(root->GetFlags(), 0u);
    EXPECT_EQ(child->GetFlags(), 0u);
}

TEST(SceneNodeWalk, RestoreAndLostDeviceReachEveryNode)
{
    const auto root = std::make_shared<CountingNode>("root");
    const auto child = std::make_shared<CountingNode>("child");
    const auto leaf = std::make_shared<CountingNode>("leaf");
    root->AddChild(child);
    child->AddChild(leaf);

    // Both calls start at the root alone. A count of one at each node shows that the base passes
    // the call down level by level without repeating it.
    EXPECT_EQ(root->OnRestore(), 0);
    EXPECT_EQ(root->OnLostDevice(), 0);
    for (const auto& node : {root, child, leaf})
    {
        EXPECT_EQ(node->restores, 1) << node->GetName();
        EXPECT_EQ(node->lostDevices, 1) << node->GetName();
    }
}
