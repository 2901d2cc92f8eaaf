/*
 * Checks a root node that sorts its children by group id into group nodes of its own. AddChild on
 * the root finds or creates the group for the child's id and puts the child under it, so the
 * child's parent is the group and not the root. RemoveChild on the root searches the groups, and a
 * group stays listed after it becomes empty. The groups have no parent link to the root, which
 * decides how far transforms and bounds travel.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/QualifierNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// Returns names in list order, so comparing with a vector checks order and count as well as
// membership.
std::vector<std::string> ChildNames(const SceneNode& node)
{
    std::vector<std::string> names;
    for (const std::shared_ptr<SceneNode>& child : node.GetChildren())
    {
        names.push_back(child->GetName());
    }
    return names;
}
} // namespace

TEST(QualifierNode, NewRootHoldsOnlyTheDefaultGroup)
{
    const auto root = std::make_shared<QualifierNode>("Root Node");
    ASSERT_EQ(ChildNames(*root), std::vector<std::string>{"GroupID0"});
    EXPECT_EQ(root->GetChildren()[0]->GetGroupId(), 0);
    EXPECT_EQ(root->GetDefaultGroup(), root->GetChildren()[0]);
    // Asking for an id that has no group gives null, so callers must check the result.
    EXPECT_EQ(root->GetGroup(5), nullptr);
}

TEST(QualifierNode, GroupNamesAreTheIdAsUnsignedDecimal)
{
    struct Case
    {
        int32_t groupId;
        const char* name;
    };
    // A negative id wraps modulo 2^32 when printed: −1 becomes 4294967296 − 1 = 4294967295, and
    // INT32_MIN becomes 2147483648.
    const Case cases[] = {{0, "GroupID0"},
                          {12, "GroupID12"},
                          {-1, "GroupID4294967295"},
                          {INT32_MIN, "GroupID2147483648"},
                          {INT32_MAX, "GroupID2147483647"}};
    for (const Case& each : cases)
    {
        EXPECT_EQ(QualifierNode::GroupName(each.groupId), each.name) << each.groupId;

        // A fresh root for each case keeps groups from earlier ids out of the lookup. Id 0 lands
        // in the group that already exists; the other ids need a new one.
        const auto root = std::make_shared<QualifierNode>("Root Node");
        const auto child = std::make_shared<SceneNode>("child", each.groupId);
        ASSERT_TRUE(root->AddChild(child));
        const std::shared_ptr<SceneNode> group = root->GetGroup(each.groupId);
        ASSERT_NE(group, nullptr) << each.groupId;
        EXPECT_EQ(group->GetName(), each.name);
        // The name is unsigned, but the group still carries the signed id it was made for.
        EXPECT_EQ(group->GetGroupId(), each.groupId);
        EXPECT_EQ(child->GetParent(), group);
    }
}

TEST(QualifierNode, ChildrenAreSortedIntoOneGroupNodePerId)
{
    const auto root = std::make_shared<QualifierNode>("Root Node");
    const auto a = std::make_shared<SceneNode>("a", 0);
    const auto b = std::make_shared<SceneNode>("b", 3);
    const auto c = std::make_shared<SceneNode>("c", 3);
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_TRUE(root->AddChild(b));
    // The second child with id 3 joins the existing group, so the root ends with two groups for
    // three children.
    EXPECT_TRUE(root->AddChild(c));
    // Already there: the group node's answer.
    EXPECT_FALSE(root->AddChild(c));
    EXPECT_FALSE(root->AddChild(nullptr));

    ASSERT_EQ(ChildNames(*root), (std::vector<std::string>{"GroupID0", "GroupID3"}));
    EXPECT_EQ(ChildNames(*root->GetDefaultGroup()), std::vector<std::string>{"a"});
    EXPECT_EQ(ChildNames(*root->GetGroup(3)), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(b->GetParent(), root->GetGroup(3));
}

TEST(QualifierNode, GroupNodesKeepTheirOwnWorldAndStopBounds)
{
    const auto root = std::make_shared<QualifierNode>("Root Node");
    // The large x offset makes a leak obvious: if the root's transform reached the child, its x
    // would be 101 and not 1.
    root->SetTransform(MatrixTranslation(100, 0, 0));
    const auto child = std::make_shared<SceneNode>("child", MatrixTranslation(1, 2, 3));
    ASSERT_TRUE(root->AddChild(child));

    // The group has no parent link: the root's transform does not reach it or below it.
    EXPECT_EQ(root->GetDefaultGroup()->GetParent(), nullptr);
    ExpectVec3Near(ToVec3(child->GetWorld().r[3]), {1, 2, 3});
    // The group's subtree box grew to hold the child; the root's still only spans its own box and the
    // group's (at the origin), not the child at y = 2.
    ExpectBoxNear(root->GetDefaultGroup()->GetSubtreeBox(), {0.5f, 1, 1.5f}, {0.6f, 1.1f, 1.6f});
    // The root's own box lies around x = 100 and the group's around 0, so x runs from −0.1 to
    // 100.1: centre 50, extent 50.1.
    ExpectBoxNear(root->GetSubtreeBox(), {50, 0, 0}, {50.1f, 0.1f, 0.1f});
}

TEST(QualifierNode, RemoveChildAsksEveryGroup)
{
    const auto root = std::make_shared<QualifierNode>("Root Node");
    const auto inDefault = std::make_shared<SceneNode>("inDefault", 0);
    const auto inThree = std::make_shared<SceneNode>("inThree", 3);
    const auto grandchild = std::make_shared<SceneNode>("grandchild", 3);
    const auto stranger = std::make_shared<SceneNode>("stranger", 3);
    root->AddChild(inDefault);
    root->AddChild(inThree);
    // Added directly to another node, the grandchild is not sorted into a group, even though its
    // own id is 3.
    inThree->AddChild(grandchild);

    EXPECT_TRUE(root->RemoveChild(inThree));
    EXPECT_TRUE(root->GetGroup(3)->GetChildren().empty());
    EXPECT_EQ(inThree->GetParent(), nullptr);
    // The group node stays, and so does the grandchild under its own parent.
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"GroupID0", "GroupID3"}));
    EXPECT_EQ(grandchild->GetParent(), inThree);

    EXPECT_FALSE(root->RemoveChild(inThree));
    // The stranger's id matches an existing group, but it was never added, so a matching id alone
    // removes nothing.
    EXPECT_FALSE(root->RemoveChild(stranger));
    EXPECT_FALSE(root->RemoveChild(nullptr));
    EXPECT_EQ(ChildNames(*root->GetDefaultGroup()), std::vector<std::string>{"inDefault"});

    // Group nodes themselves are not children of a group.
    EXPECT_FALSE(root->RemoveChild(root->GetDefaultGroup()));
    EXPECT_EQ(root->GetChildren().size(), 2u);
}

TEST(QualifierNode, ReAddingAfterRemovalReusesTheGroup)
{
    const auto root = std::make_shared<QualifierNode>("Root Node");
    const auto node = std::make_shared<SceneNode>("node", 7);
    ASSERT_TRUE(root->AddChild(node));
    // Holding the pointer across the removal lets the later comparison prove that the same group
    // object is reused, not a new one with the same id.
    const std::shared_ptr<SceneNode> group = root->GetGroup(7);
    ASSERT_TRUE(root->RemoveChild(node));
    ASSERT_TRUE(root->AddChild(node));
    EXPECT_EQ(root->GetGroup(7), group);
    // The two entries are the default group and the one for id 7.
    EXPECT_EQ(root->GetChildren().size(), 2u);
    EXPECT_EQ(node->GetParent(), group);
}
