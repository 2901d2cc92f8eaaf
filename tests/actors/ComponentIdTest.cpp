/*
 * Pins the hash that turns component class names into ids, in its 32-bit and its 64-bit form. The
 * 32-bit id has to equal the low half of the 64-bit hash, which the tests check by narrowing one
 * to the other.
 */
#include "actors/ComponentId.h"
#include "actors/EnemyComponent.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

struct NamedId
{
    const char* name;
    ComponentId id;
};

// Written out as literals, not computed, so that a change to the hash shows up as a mismatch.
const NamedId kComponentIds[] = {
    {"TransformComponent", 0xF3786796},    {"MeshComponent", 0xF953AEDB},
    {"ParticleComponent", 0x7B1BF83A},     {"OrientationRelationComponent", 0x02038760},
    {"EnemyComponent", 0x97685366},        {"CameraComponent", 0x5E97DDBD},
    {"ShadowCameraComponent", 0x342C9689}, {"LightComponent", 0x50D4D26A},
};

TEST(ComponentIdTest, EightClassNamesHashToTheirIdsInBothWidths)
{
    for (const NamedId& entry : kComponentIds)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ComponentIdFromName(entry.name), entry.id);
        EXPECT_EQ(static_cast<ComponentId>(ComponentHashFromName(entry.name)), entry.id);
    }
}

// With no bytes to mix in, the start value comes back unchanged; 0x84222325 is the low half of
// 0xCBF29CE484222325.
TEST(ComponentIdTest, EmptyNameIsTheOffsetBasis)
{
    EXPECT_EQ(ComponentIdFromName(""), 0x84222325u);
    EXPECT_EQ(ComponentHashFromName(""), 0xCBF29CE484222325ull);
}

TEST(ComponentIdTest, ThirtyTwoBitLoopAgreesWithSixtyFourBitHashOnArbitraryBytes)
{
    // Bytes above 0x7F would expose sign extension of char, and the explicit length 8 keeps the
    // text after the embedded null.
    const std::string names[] = {"a", "Actor", "\xff\x80\x01", std::string("with\0nul", 8),
                                 std::string(300, 'z')};
    for (const std::string& name : names)
    {
        EXPECT_EQ(ComponentIdFromName(name), static_cast<ComponentId>(ComponentHashFromName(name)));
    }
    // The 64-bit hash of "a" is a published FNV-1a test vector.
    EXPECT_EQ(ComponentHashFromName("a"), 0xAF63DC4C8601EC8Cull);
}

TEST(ComponentIdTest, ComponentsReportTheIdOfTheirName)
{
    const std::shared_ptr<ActorComponent> components[] = {
        std::make_shared<TransformComponent>(), std::make_shared<ParticleComponent>(),
        std::make_shared<OrientationRelationComponent>(), std::make_shared<EnemyComponent>()};
    // In the same order as the components above, since the loop pairs them by index.
    const ComponentId expected[] = {0xF3786796, 0x7B1BF83A, 0x02038760, 0x97685366};
    for (size_t i = 0; i < std::size(components); ++i)
    {
        EXPECT_EQ(components[i]->GetComponentId(), expected[i]) << components[i]->GetName();
        EXPECT_EQ(ComponentIdFromName(components[i]->GetName()), expected[i]);
    }
    // Two separate objects give the same address, so the name is shared and not stored in each
    // component.
    EXPECT_EQ(&TransformComponent().GetName(), &TransformComponent().GetName());
}

} // namespace
