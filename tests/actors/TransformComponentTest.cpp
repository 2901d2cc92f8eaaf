/*
 * Checks how a transform component is built from XML, changed by setters and written back out.
 * Most tests parse a small element through InitFrom and then compare matrix rows, scale and the
 * change counter. Running InitFrom twice on one component stands for an override: the second
 * element is laid over the state left by the first. Position and rotation live in the matrix,
 * scale is kept beside it, and the counter goes up once per successful Init or setter call.
 */
#include "actors/TransformComponent.h"

#include "ActorTestSupport.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The parsed document is destroyed on return, so the checks that follow see only what the
// component took out of the XML during Init.
bool InitFrom(TransformComponent& transform, const std::string& xml)
{
    pugi::xml_document document;
    return transform.Init(ParseElement(document, xml));
}

TEST(TransformComponentTest, PositionAloneGivesIdentityRotationAndUnitScale)
{
    TransformComponent transform;
    ASSERT_TRUE(
        InitFrom(transform, "<TransformComponent><Position x='1' y='2' z='3'/></TransformComponent>"));
    const Mat4& m = transform.GetTransform();
    ExpectVec4Near(m.r[0], {1, 0, 0, 0});
    ExpectVec4Near(m.r[1], {0, 1, 0, 0});
    ExpectVec4Near(m.r[2], {0, 0, 1, 0});
    // Vectors are rows here, so the translation sits in row 3 with 1 in its last place.
    ExpectVec4Near(m.r[3], {1, 2, 3, 1});
    ExpectVec3Near(transform.GetScale(), {1, 1, 1});
    EXPECT_EQ(transform.GetChangeCount(), 1u);
}

struct RotationCase
{
    const char* angles;
    // Only the three rotation rows are listed; row 3 holds the translation, which these cases
    // leave out.
    Vec4 rows[3];
};

TEST(TransformComponentTest, YawPitchRollOfNinetyDegreesGivesTheExpectedRows)
{
    // Angles are in degrees: x is yaw about the Y axis, y is pitch about X and z is roll about Z.
    // The row of the axis turned about stays put, so x='90' keeps row 1 and sends the X axis to
    // (0, 0, -1).
    const RotationCase cases[] = {
        {"x='90' y='0' z='0'", {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}},
        {"x='0' y='90' z='0'", {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}}},
        {"x='0' y='0' z='90'", {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}},
    };
    for (const RotationCase& c : cases)
    {
        SCOPED_TRACE(c.angles);
        TransformComponent transform;
        ASSERT_TRUE(InitFrom(transform, std::string("<T><YawPitchRoll ") + c.angles + "/></T>"));
        for (int row = 0; row < 3; ++row)
        {
            ExpectVec4Near(transform.GetTransform().r[row], c.rows[row]);
        }
    }
}

TEST(TransformComponentTest, YawPitchRollReadsBackTheAnglesThatBuiltTheMatrix)
{
    // Pitch, the middle number, stays short of 90 degrees either way, because at 90 yaw and roll
    // turn about the same axis and can't be told apart.
    const Vec3 cases[] = {{30, 20, 10}, {-120, 45, 170}, {0, -89, 0}, {179, 0, -179}, {0, 0, 0}};
    for (const Vec3& degrees : cases)
    {
        SCOPED_TRACE(testing::Message() << degrees.x << " " << degrees.y << " " << degrees.z);
        TransformComponent transform;
        ASSERT_TRUE(InitFrom(transform, "<T><YawPitchRoll x='" + std::to_string(degrees.x) + "' y='" +
                                            std::to_string(degrees.y) + "' z='" + std::to_string(degrees.z) +
                                            "'/></T>"));
        // The element holds degrees but the getter returns radians, so 30 is expected back as
        // about 0.5236.
        ExpectVec3Near(transform.GetYawPitchRoll(), degrees * 0.017453292f, 1e-4f);
    }
}

TEST(TransformComponentTest, OverrideWithOnlyAPositionKeepsTheRotationAndResetsTheScale)
{
    TransformComponent transform;
    ASSERT_TRUE(InitFrom(transform, "<T><YawPitchRoll x='90' y='0' z='0'/><Scale x='2' y='3' z='4'/></T>"));
    ExpectVec3Near(transform.GetScale(), {2, 3, 4});
    // This second Init has neither rotation nor scale. The two are treated differently: the old
    // rotation survives, while the scale goes from (2, 3, 4) back to one.
    ASSERT_TRUE(InitFrom(transform, "<T><Position x='5' y='6' z='7'/></T>"));
    ExpectVec4Near(transform.GetTransform().r[0], {0, 0, -1, 0});
    ExpectVec4Near(transform.GetTransform().r[2], {1, 0, 0, 0});
    ExpectVec4Near(transform.GetTransform().r[3], {5, 6, 7, 1});
    ExpectVec3Near(transform.GetScale(), {1, 1, 1});
    EXPECT_EQ(transform.GetChangeCount(), 2u);
}

TEST(TransformComponentTest, ScaleStaysOutOfTheMatrix)
{
    TransformComponent transform;
    ASSERT_TRUE(InitFrom(transform, "<T><Scale x='2' y='2' z='2'/></T>"));
    EXPECT_EQ(transform.GetTransform(), Mat4::Identity());
    ExpectVec3Near(transform.GetScale(), {2, 2, 2});
}

TEST(TransformComponentTest, MalformedVectorFailsAndChangesNothing)
{
    // In the first case a good Position comes before the bad Scale, and in the last a good one
    // follows the bad angles. Neither may show afterwards, so Init has to read every vector before
    // it stores one.
    const char* cases[] = {
        "<T><Position x='1' y='2' z='3'/><Scale x='1' y='one' z='1'/></T>",
        "<T><Position x='4' y='5'/></T>",
        "<T><YawPitchRoll x='90' y='' z='0'/><Position x='4' y='5' z='6'/></T>",
    };
    for (const char* xml : cases)
    {
        SCOPED_TRACE(xml);
        TransformComponent transform;
        ASSERT_TRUE(InitFrom(transform, "<T><Position x='9' y='8' z='7'/><Scale x='3' y='3' z='3'/></T>"));
        EXPECT_FALSE(InitFrom(transform, xml));
        ExpectVec4Near(transform.GetTransform().r[3], {9, 8, 7, 1});
        ExpectVec3Near(transform.GetScale(), {3, 3, 3});
        // Still the one change from the first Init: a failed Init is not counted.
        EXPECT_EQ(transform.GetChangeCount(), 1u);
    }
}

TEST(TransformComponentTest, EveryWriteCountsOneChange)
{
    TransformComponent transform;
    transform.SetPosition({1, 2, 3});
    ExpectVec4Near(transform.GetTransform().r[3], {1, 2, 3, 1});
    transform.SetTransform(MatrixTranslation(4, 5, 6));
    ExpectVec3Near(transform.GetPosition(), {4, 5, 6});
    EXPECT_EQ(transform.GetChangeCount(), 2u);
}

// What a saved actor file keeps of a transform: the position and scale exactly, the rotation as angles that
// build the same matrix again; whether the transform came from its element or from later writes.
TEST(TransformComponentTest, WrittenElementReadsBackTheTransform)
{
    const std::string xml =
        "<TransformComponent><Position x='1.5' y='-2' z='3.25'/><YawPitchRoll x='30' y='20' "
        "z='10'/><Scale x='2' y='1' z='0.5'/></TransformComponent>";
    struct Case
    {
        const char* what;
        Vec3 position;
        bool rotate;
    };
    const Case cases[] = {
        {"as read", {1.5f, -2.0f, 3.25f}, false},
        {"moved", {20.123456f, -0.001f, 7.0f}, false},
        {"moved and turned", {-3.0f, 4.5f, 1.0e-3f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TransformComponent transform;
        ASSERT_TRUE(InitFrom(transform, xml));
        if (c.rotate)
        {
            // Rotation comes first because vectors are rows. The product then carries the position
            // unturned in row 3; the other order would rotate it.
            transform.SetTransform(
                MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(-0.7f, 2.5f, 0.3f)) *
                MatrixTranslation(c.position));
        }
        transform.SetPosition(c.position);
        pugi::xml_document document;
        const std::shared_ptr<TransformComponent> copy = ReadBackWritten(transform, document);
        // Position and scale must match exactly, while the rotation passes through angles and is
        // allowed an error of 1e-6.
        EXPECT_EQ(copy->GetPosition(), c.position);
        EXPECT_EQ(copy->GetScale(), (Vec3{2.0f, 1.0f, 0.5f}));
        ExpectVec3Near(copy->GetYawPitchRoll(), transform.GetYawPitchRoll(), 1e-6f);
        for (int row = 0; row < 4; ++row)
        {
            ExpectVec4Near(copy->GetTransform().r[row], transform.GetTransform().r[row], 1e-6f);
        }
    }
}

} // namespace
