/*
 * Checks how light nodes become the records a LightManager keeps in three arrays: directional,
 * point and spot. A test builds nodes, registers them singly or as a subtree, and then reads the
 * arrays and each light's index within its own array. Adding a light fills its record with an
 * identity view; UpdateLights then rewrites the records from the nodes' current transforms and the
 * given view. Removal closes the gap, so indices held from before it may be out of date. Vectors
 * are rows multiplied from the left, which fixes the expected signs of the rotated directions.
 */
#include "math/MathUtil.h"
#include "render/LightManager.h"
#include "scene/LightNode.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Leaves strength, attenuation and the rest at their defaults, for tests that look only at the
// type, the transform or the registration.
std::shared_ptr<LightNode> MakeLight(LightType type, const Mat4& toWorld = Mat4::Identity())
{
    LightParameters parameters;
    parameters.lightType = type;
    return std::make_shared<LightNode>("light", toWorld, parameters);
}

std::shared_ptr<LightNode> MakeLight(const LightParameters& parameters, const Mat4& toWorld)
{
    return std::make_shared<LightNode>("light", toWorld, parameters);
}

// The order of the members matters: Counts and the case table fill them by position.
struct ArrayCounts
{
    size_t directional;
    size_t point;
    size_t spot;
};

ArrayCounts Counts(const LightManager& manager)
{
    return {manager.GetDirectionalLights().size(), manager.GetPointLights().size(),
            manager.GetSpotLights().size()};
}
} // namespace

TEST(LightManager, EachTypeGoesToItsOwnArray)
{
    struct Case
    {
        LightType type;
        ArrayCounts expected;
    };
    // The component maps "PointLight" to Point, "SpotLight" to Spot and any other text to Directional; a
    // value outside the three still lands with the directional lights.
    const Case cases[] = {{LightType::Directional, {1, 0, 0}},
                          {LightType::Point, {0, 1, 0}},
                          {LightType::Spot, {0, 0, 1}},
                          {static_cast<LightType>(7), {1, 0, 0}}};
    // A new manager for each case keeps the counts at 0 or 1, so the index is 0 whichever array
    // the light lands in.
    for (const Case& each : cases)
    {
        LightManager manager;
        const auto light = MakeLight(each.type);
        manager.AddLight(light);
        const ArrayCounts counts = Counts(manager);
        // The type is streamed as a number, which also names the out-of-range case in a failure
        // message.
        EXPECT_EQ(counts.directional, each.expected.directional) << static_cast<uint32_t>(each.type);
        EXPECT_EQ(counts.point, each.expected.point) << static_cast<uint32_t>(each.type);
        EXPECT_EQ(counts.spot, each.expected.spot) << static_cast<uint32_t>(each.type);
        EXPECT_TRUE(manager.IsRegistered(light));
        EXPECT_EQ(manager.GetLightIndex(light), 0);
    }
}

// The world matrix rotates first and then moves, so the position stays (1, 2, 3). With the factors
// swapped the offset would be turned too and come out as (3, 2, -1).
TEST(LightManager, RecordsCarryTheNodesValuesWithTheIdentityViewUntilUpdated)
{
    LightParameters parameters;
    parameters.strength = {0.5f, 0.25f, 2.0f};
    parameters.attenuationConst = 1.0f;
    parameters.attenuationLinear = 0.125f;
    parameters.attenuationExp = 0.0625f;
    parameters.range = 40.0f;
    parameters.spot = 0.75f;
    parameters.ambient = {0.1f, 0.2f, 0.3f};
    // Turned a quarter about y, so the local +z axis points along world +x.
    const Mat4 toWorld = MatrixRotationY(kPiOver2) * MatrixTranslation(1, 2, 3);

    LightManager manager;
    // Only the type changes between the three lights, so the shared fields must come out equal in
    // each kind of record.
    parameters.lightType = LightType::Directional;
    manager.AddLight(MakeLight(parameters, toWorld));
    parameters.lightType = LightType::Point;
    manager.AddLight(MakeLight(parameters, toWorld));
    parameters.lightType = LightType::Spot;
    manager.AddLight(MakeLight(parameters, toWorld));

    const DirectionalLight& directional = manager.GetDirectionalLights().at(0);
    ExpectVec4Near(directional.DirectionWS, {1, 0, 0, 0});
    // UpdateLights has not run, so the view-space value equals the world-space one.
    ExpectVec4Near(directional.DirectionVS, {1, 0, 0, 0});
    // The strength fills the first three components unclamped, 2.0 included, and the fourth is 1.
    ExpectVec4Near(directional.Color, {0.5f, 0.25f, 2.0f, 1.0f});
    ExpectVec3Near(directional.Ambient, {0.1f, 0.2f, 0.3f});

    const PointLight& point = manager.GetPointLights().at(0);
    // Positions carry w = 1 and directions w = 0, which decides whether a translation in the view
    // moves them.
    ExpectVec4Near(point.PositionWS, {1, 2, 3, 1});
    ExpectVec4Near(point.PositionVS, {1, 2, 3, 1});
    ExpectVec4Near(point.Color, {0.5f, 0.25f, 2.0f, 1.0f});
    EXPECT_FLOAT_EQ(point.ConstantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(point.LinearAttenuation, 0.125f);
    EXPECT_FLOAT_EQ(point.QuadraticAttenuation, 0.0625f);
    ExpectVec3Near(point.Ambient, {0.1f, 0.2f, 0.3f});

    const SpotLight& spot = manager.GetSpotLights().at(0);
    ExpectVec4Near(spot.PositionWS, {1, 2, 3, 1});
    ExpectVec4Near(spot.DirectionWS, {1, 0, 0, 0});
    ExpectVec4Near(spot.Color, {0.5f, 0.25f, 2.0f, 1.0f});
    EXPECT_FLOAT_EQ(spot.SpotAngle, 0.75f);
    EXPECT_FLOAT_EQ(spot.ConstantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(spot.LinearAttenuation, 0.125f);
    EXPECT_FLOAT_EQ(spot.QuadraticAttenuation, 0.0625f);
    ExpectVec3Near(spot.Ambient, {0.1f, 0.2f, 0.3f});
}

TEST(LightManager, UpdateLightsPutsTheViewSpaceFieldsThroughTheView)
{
    LightManager manager;
    const auto point = MakeLight(LightType::Point);
    // A turn of -90° about x takes the local +z axis to world +y.
    const auto directional = MakeLight(LightType::Directional, MatrixRotationX(-kPiOver2));
    // With no rotation the spot keeps pointing along +z, one unit above the origin.
    const auto spot = MakeLight(LightType::Spot, MatrixTranslation(0, 1, 0));
    manager.AddLight(point);
    manager.AddLight(directional);
    manager.AddLight(spot);

    // A view that translates by (0, 0, 10): points move, directions (w = 0) do not.
    manager.UpdateLights(MatrixTranslation(0, 0, 10));
    ExpectVec4Near(manager.GetPointLights()[0].PositionVS, {0, 0, 10, 1});
    ExpectVec4Near(manager.GetDirectionalLights()[0].DirectionWS, {0, 1, 0, 0});
    ExpectVec4Near(manager.GetDirectionalLights()[0].DirectionVS, {0, 1, 0, 0});
    ExpectVec4Near(manager.GetSpotLights()[0].PositionVS, {0, 1, 10, 1});
    ExpectVec4Near(manager.GetSpotLights()[0].DirectionVS, {0, 0, 1, 0});

    // Row vector times V: +z through a quarter turn about y becomes +x (a column-vector product gives −x).
    manager.UpdateLights(MatrixRotationY(kPiOver2));
    ExpectVec4Near(manager.GetSpotLights()[0].DirectionVS, {1, 0, 0, 0});
    // The world-space field must not pick up the view.
    ExpectVec4Near(manager.GetSpotLights()[0].DirectionWS, {0, 0, 1, 0});

    // Records follow the node's current world.
    spot->SetTransform(MatrixTranslation(5, 0, 0));
    // The identity view also shows that views do not pile up: with the previous quarter turn still
    // applied, x = 5 would appear as z = -5.
    manager.UpdateLights(Mat4::Identity());
    ExpectVec4Near(manager.GetSpotLights()[0].PositionWS, {5, 0, 0, 1});
    ExpectVec4Near(manager.GetSpotLights()[0].PositionVS, {5, 0, 0, 1});
}

// The distinct x positions 1, 2 and 3 identify the point records after they move.
TEST(LightManager, RemovingALightKeepsTheArraysDense)
{
    LightManager manager;
    const auto first = MakeLight(LightType::Point, MatrixTranslation(1, 0, 0));
    const auto second = MakeLight(LightType::Point, MatrixTranslation(2, 0, 0));
    const auto third = MakeLight(LightType::Point, MatrixTranslation(3, 0, 0));
    const auto sun = MakeLight(LightType::Directional);
    manager.AddLight(first);
    manager.AddLight(sun);
    manager.AddLight(second);
    manager.AddLight(third);
    // The directional light added in between takes no number here, because indices count within
    // one array.
    ASSERT_EQ(manager.GetLightIndex(third), 2);

    // The later point lights move down by one and keep their order, 1 to 0 and 2 to 1. Filling the
    // gap with the last record would put third at 0 instead.
    manager.RemoveLight(first);
    EXPECT_FALSE(manager.IsRegistered(first));
    // -1 is the answer for a light that is not registered.
    EXPECT_EQ(manager.GetLightIndex(first), -1);
    EXPECT_EQ(manager.GetLightIndex(second), 0);
    EXPECT_EQ(manager.GetLightIndex(third), 1);
    EXPECT_EQ(manager.GetLightIndex(sun), 0);
    ASSERT_EQ(manager.GetPointLights().size(), 2u);
    // The records must move together with the indices, or a light would read another light's data.
    EXPECT_FLOAT_EQ(manager.GetPointLights()[0].PositionWS.x, 2.0f);
    EXPECT_FLOAT_EQ(manager.GetPointLights()[1].PositionWS.x, 3.0f);
    EXPECT_EQ(manager.GetDirectionalLights().size(), 1u);

    // The renumbered lights are updated at their new places.
    second->SetTransform(MatrixTranslation(20, 0, 0));
    third->SetTransform(MatrixTranslation(30, 0, 0));
    manager.UpdateLights(Mat4::Identity());
    EXPECT_FLOAT_EQ(manager.GetPointLights()[0].PositionWS.x, 20.0f);
    EXPECT_FLOAT_EQ(manager.GetPointLights()[1].PositionWS.x, 30.0f);

    // A light added later takes the next free index.
    const auto fourth = MakeLight(LightType::Point);
    // Two point lights remain, so the next index is 2, the end of the array; the removed light's
    // old index 0 is already taken by second.
    manager.AddLight(fourth);
    EXPECT_EQ(manager.GetLightIndex(fourth), 2);
}

TEST(LightManager, RepeatedAndUnknownLightsChangeNothing)
{
    LightManager manager;
    const auto light = MakeLight(LightType::Spot);
    manager.AddLight(light);
    // A second add must not make a second record, which would count the light twice.
    manager.AddLight(light);
    manager.AddLight(nullptr);
    EXPECT_EQ(manager.GetSpotLights().size(), 1u);

    // This node has the same values as the registered one but is another object, so lights are
    // matched by identity.
    manager.RemoveLight(MakeLight(LightType::Spot));
    manager.RemoveLight(nullptr);
    EXPECT_EQ(manager.GetSpotLights().size(), 1u);
    EXPECT_EQ(manager.GetLightIndex(light), 0);

    manager.RemoveLight(light);
    manager.RemoveLight(light);
    EXPECT_TRUE(manager.GetSpotLights().empty());
}

// The tree is base with children a and plain, b under a, and c under plain. Visiting children
// before their parent would give b index 0 and a index 1.
TEST(LightManager, SubtreesAreWalkedNodeFirstDepthFirst)
{
    const auto base = std::make_shared<SceneNode>("base");
    const auto a = MakeLight(LightType::Point);
    const auto b = MakeLight(LightType::Point);
    const auto c = MakeLight(LightType::Point);
    const auto plain = std::make_shared<SceneNode>("plain");
    base->AddChild(a);
    a->AddChild(b);
    // A node that is not a light takes no index, yet the walk goes on to its children.
    base->AddChild(plain);
    plain->AddChild(c);

    LightManager manager;
    manager.AddLights(base);
    EXPECT_EQ(manager.GetLightIndex(a), 0);
    EXPECT_EQ(manager.GetLightIndex(b), 1);
    EXPECT_EQ(manager.GetLightIndex(c), 2);

    // Removing from a takes b with it and leaves the rest of the tree alone, so c drops from index
    // 2 to 0.
    manager.RemoveLights(a);
    EXPECT_FALSE(manager.IsRegistered(a));
    EXPECT_FALSE(manager.IsRegistered(b));
    EXPECT_EQ(manager.GetLightIndex(c), 0);
    // A null root is accepted by both calls and leaves c registered.
    manager.AddLights(nullptr);
    manager.RemoveLights(nullptr);
    EXPECT_EQ(manager.GetPointLights().size(), 1u);
}
