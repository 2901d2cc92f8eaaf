/*
 * Checks the bounding volumes (box, sphere, oriented box and frustum) against results worked out
 * by hand or derived a second way from the volumes' corners. The table-driven tests loop over
 * named cases and open a trace scope, so a failure names its case. Volumes are built from points,
 * boxes or matrices, some are then placed by a world matrix, and they are compared through their
 * fields, their corners or their containment answers. Corner order matters throughout, since
 * corners are matched index by index. FrustumCuller is built from a frustum and held to the same
 * answers as that frustum.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "math/Bounding.h"
#include "math/FrustumCuller.h"
#include "math/MathUtil.h"
#include "tests/math/MathTestSupport.h"

namespace
{
// Gives failure messages a readable word, since a scoped enum does not stream as text. A value
// outside the three enumerators falls through the switch to "?".
const char* Name(ContainmentType t)
{
    switch (t)
    {
    case ContainmentType::Disjoint:
        return "Disjoint";
    case ContainmentType::Intersects:
        return "Intersects";
    case ContainmentType::Contains:
        return "Contains";
    }
    return "?";
}

// Keeps the comparison on the enum itself and uses the names only for the message, so two values
// that both print as "?" would still compare as different.
void ExpectContainment(ContainmentType actual, ContainmentType expected)
{
    EXPECT_EQ(actual, expected) << "got " << Name(actual) << ", expected " << Name(expected);
}

// The tolerance is ten times the default of ExpectVec3Near, which leaves room for the rounding of
// rotated and merged boxes.
void ExpectBoxNear(const BoundingBox& actual, const Vec3& center, const Vec3& extents)
{
    ExpectVec3Near(actual.Center, center, 1e-4f);
    ExpectVec3Near(actual.Extents, extents, 1e-4f);
}

// Camera at the origin looking along +z: 90° vertical field of view, square, near 1, far 100.
BoundingFrustum ViewFrustum()
{
    // Half of 90° has tangent 1, so at depth z the view reaches from −z to z in both x and y. The
    // expected values of the frustum tests below rest on this: at depth 50 the sides are at ±50.
    return BoundingFrustum::CreateFromMatrix(MatrixPerspectiveFovLH(kPi / 2.0f, 1.0f, 1.0f, 100.0f));
}

TEST(BoundingBox, CreateFromPointsSpansThem)
{
    const Vec3 points[] = {{1, 2, 3}, {-1, 5, 0}, {4, -2, 1}};
    // The centre is the middle of each range and the extents are half its length. In x the points
    // run from −1 to 4, giving 1.5 and 2.5; in y from −2 to 5, giving 1.5 and 3.5.
    ExpectBoxNear(BoundingBox::CreateFromPoints(points, 3), {1.5f, 1.5f, 1.5f}, {2.5f, 3.5f, 1.5f});
    // The count decides how many points are read: with 1 the other two are ignored and the box
    // shrinks to the first point with zero extents.
    ExpectBoxNear(BoundingBox::CreateFromPoints(points, 1), {1, 2, 3}, {0, 0, 0});
    // No points, or a null array whatever the count, gives an empty box at the origin. That
    // differs from a default-constructed box, which has extents of 1, as the last check of this
    // test shows.
    ExpectBoxNear(BoundingBox::CreateFromPoints(points, 0), {0, 0, 0}, {0, 0, 0});
    ExpectBoxNear(BoundingBox::CreateFromPoints(nullptr, 4), {0, 0, 0}, {0, 0, 0});
    // The two corners need not be sorted into a minimum and a maximum: x falls from 2 to 0 here
    // while y and z rise.
    ExpectBoxNear(BoundingBox::CreateFromPoints(Vec3{2, -2, 0}, Vec3{0, 2, 4}), {1, 0, 2}, {1, 2, 2});
    const BoundingBox defaults;
    ExpectBoxNear(defaults, {0, 0, 0}, {1, 1, 1});
}

TEST(BoundingBox, MergeSpansBothBoxes)
{
    struct Case
    {
        const char* name;
        BoundingBox a, b;
        Vec3 center, extents;
    };
    // Each expected box is the union of the two ranges per axis. For "overlapping", x joins −2..2
    // with −1..3 into −2..3, so the centre is 0.5 and the extent 2.5. "nested" must return the
    // outer box unchanged, and "flat" merges two single points into a box with volume.
    const Case cases[] = {
        {"apart", {{0, 0, 0}, {1, 1, 1}}, {{10, 0, 0}, {1, 1, 1}}, {5, 0, 0}, {6, 1, 1}},
        {"nested", {{0, 0, 0}, {5, 5, 5}}, {{1, 1, 1}, {1, 1, 1}}, {0, 0, 0}, {5, 5, 5}},
        {"overlapping",
         {{0, 0, 0}, {2, 1, 1}},
         {{1, 2, -1}, {2, 2, 1}},
         {0.5f, 1.5f, -0.5f},
         {2.5f, 2.5f, 1.5f}},
        {"flat", {{0, 0, 0}, {0, 0, 0}}, {{2, 2, 2}, {0, 0, 0}}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectBoxNear(BoundingBox::CreateMerged(c.a, c.b), c.center, c.extents);
        // The merge must not depend on the order of its arguments.
        ExpectBoxNear(BoundingBox::CreateMerged(c.b, c.a), c.center, c.extents);
    }
}

// The result is again axis aligned, so it encloses the turned box and can be larger than it.
// Transforming a box repeatedly may therefore let it grow.
TEST(BoundingBox, TransformBoxesTheTransformedCorners)
{
    struct Case
    {
        const char* name;
        Mat4 m;
        Vec3 center, extents;
    };
    const float root2 = std::sqrt(2.0f);
    // A quarter turn about z swaps the x and y extents, from (1, 2, 1) to (2, 1, 1). At 45° about
    // y the x and z extents of 1 both contribute cos 45°, which makes √2 on each of these axes,
    // while the centre's x becomes (1 + 3) · cos 45° = 2√2.
    const Case cases[] = {
        {"identity", Mat4::Identity(), {1, 2, 3}, {1, 2, 1}},
        {"translation", MatrixTranslation(10, 0, -1), {11, 2, 2}, {1, 2, 1}},
        {"scale", MatrixScaling(2, 3, 0.5f), {2, 6, 1.5f}, {2, 6, 0.5f}},
        {"quarter turn about z", MatrixRotationZ(kPi / 2.0f), {-2, 1, 3}, {2, 1, 1}},
        {"45 degrees about y grows the box",
         MatrixRotationY(kPi / 4.0f),
         {2 * root2, 2, root2},
         {root2, 2, root2}},
    };
    const BoundingBox box{{1, 2, 3}, {1, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectBoxNear(box.Transform(c.m), c.center, c.extents);
    }
}

TEST(BoundingBox, ContainsAndIntersects)
{
    const BoundingBox box{{0, 0, 0}, {1, 2, 3}};
    struct PointCase
    {
        Vec3 point;
        bool inside;
    };
    // The surface belongs to the box: the corners (1, 2, 3) and (−1, −2, −3) count as inside, and
    // a step of 0.01 past a face does not.
    const PointCase points[] = {{{0, 0, 0}, true},      {{1, 2, 3}, true},       {{-1, -2, -3}, true},
                                {{1.01f, 0, 0}, false}, {{0, -2.01f, 0}, false}, {{0, 0, 3.5f}, false}};
    for (const PointCase& p : points)
    {
        EXPECT_EQ(box.Contains(p.point), p.inside) << p.point.x << ", " << p.point.y << ", " << p.point.z;
    }

    struct BoxCase
    {
        const char* name;
        BoundingBox other;
        ContainmentType expected;
    };
    // "inside" spans x from 0 to 1 and so lies against the face at x = 1, yet is still contained.
    // "touching" shares only the plane x = 1 and already intersects. "apart on one axis" overlaps
    // in x and y but starts at z = 3.5 against a limit of 3; one such axis is enough to be
    // disjoint. "around" holds the tested box, which is not containment in this direction.
    const BoxCase boxes[] = {
        {"inside", {{0.5f, 0, 0}, {0.5f, 1, 1}}, ContainmentType::Contains},
        {"overlapping", {{1.5f, 0, 0}, {1, 1, 1}}, ContainmentType::Intersects},
        {"touching", {{2, 0, 0}, {1, 1, 1}}, ContainmentType::Intersects},
        {"apart on one axis", {{0, 0, 4.5f}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"around", {{0, 0, 0}, {5, 5, 5}}, ContainmentType::Intersects},
    };
    for (const BoxCase& c : boxes)
    {
        SCOPED_TRACE(c.name);
        ExpectContainment(box.Contains(c.other), c.expected);
        // Intersects is true for both overlap and containment. It is asked both ways because it
        // must be symmetric, unlike Contains, where the two boxes play different roles.
        EXPECT_EQ(box.Intersects(c.other), c.expected != ContainmentType::Disjoint);
        EXPECT_EQ(c.other.Intersects(box), c.expected != ContainmentType::Disjoint);
    }
}

TEST(BoundingSphere, SphereOfABoxPassesThroughItsCorners)
{
    // The radius is the length of the extents: √(1 + 4 + 4) = 3.
    const BoundingSphere s = BoundingSphere::CreateFromBoundingBox({{1, 2, 3}, {1, 2, 2}});
    ExpectVec3Near(s.Center, {1, 2, 3});
    EXPECT_FLOAT_EQ(s.Radius, 3.0f);
    // This corner lies exactly at distance 3, so the surface counts as inside.
    EXPECT_TRUE(s.Contains({2, 4, 5}));
    EXPECT_FALSE(s.Contains({2.1f, 4, 5}));
    // The centres are 7 apart and the radii add up to 3 + 4 = 7, so spheres that just touch
    // intersect. With 3.9 the sum is 6.9 and they do not.
    EXPECT_TRUE(s.Intersects({{8, 2, 3}, 4.0f}));
    EXPECT_FALSE(s.Intersects({{8, 2, 3}, 3.9f}));
}

TEST(BoundingOrientedBox, FromBoxAndPlacedByAMatrix)
{
    const BoundingBox box{{1, 0, 0}, {1, 2, 3}};
    const BoundingOrientedBox obb = BoundingOrientedBox::CreateFromBoundingBox(box);
    ExpectVec3Near(obb.Center, box.Center);
    ExpectVec3Near(obb.Extents, box.Extents);
    EXPECT_EQ(obb.Orientation, Quat::Identity());
    Vec3 fromObb[8];
    Vec3 fromBox[8];
    obb.GetCorners(fromObb);
    box.GetCorners(fromBox);
    // Both types must list their corners in the same order, because the checks of the placed box
    // below pair them by index too.
    for (int i = 0; i < 8; ++i)
    {
        ExpectVec3Near(fromObb[i], fromBox[i]);
    }

    // Uniform scale 2, a quarter turn about y, then a move: corners follow the matrix.
    const Mat4 world = MatrixScaling(2, 2, 2) * MatrixRotationY(kPi / 2.0f) * MatrixTranslation(0, 5, 0);
    const BoundingOrientedBox placed = obb.Transform(world);
    // The centre goes through the whole matrix: (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0,
    // −2) and moves to (0, 5, −2).
    ExpectVec3Near(placed.Center, TransformCoord(box.Center, world));
    // Extents are measured along the box's own axes, so they take the scale of 2 but not the turn,
    // which goes into the orientation.
    ExpectVec3Near(placed.Extents, {2, 4, 6});
    Vec3 corners[8];
    placed.GetCorners(corners);
    for (int i = 0; i < 8; ++i)
    {
        ExpectVec3Near(corners[i], TransformCoord(fromBox[i], world), 1e-4f);
    }
}

TEST(BoundingOrientedBox, ShadowCameraBoxAroundASceneGroup)
{
    // The shadow camera keeps a box with the group sphere's centre, the group box extents and the camera's
    // world rotation.
    const BoundingBox group{{0, 0, 10}, {3, 4, 5}};
    const Mat4 lightWorld =
        MatrixRotationRollPitchYaw(kPi / 4.0f, kPi / 6.0f, 0) * MatrixTranslation(0, 20, 0);
    // Only the turn of the light's matrix is wanted here. Its move by 20 in y must not reach the
    // box, whose centre comes from the group.
    const Quat orientation = QuaternionNormalize(QuaternionRotationMatrix(lightWorld));
    const BoundingOrientedBox box{BoundingSphere::CreateFromBoundingBox(group).Center, group.Extents,
                                  orientation};

    Vec3 corners[8];
    box.GetCorners(corners);
    // Spells out the corner order GetCorners has to follow: the four corners on the +z side first,
    // then the four on the −z side, each going round in the same direction.
    const float signs[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                               {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 local{3 * signs[i][0], 4 * signs[i][1], 5 * signs[i][2]};
        // TransformNormal leaves out the translation of the light, so each local corner is turned
        // and then moved to the group's centre at (0, 0, 10).
        ExpectVec3Near(corners[i], TransformNormal(local, lightWorld) + Vec3{0, 0, 10}, 1e-4f);
        // One percent short of a corner is inside and one percent past it is outside. This pins
        // the box's size and turn without testing points on the surface, where rounding would
        // decide.
        EXPECT_TRUE(box.Contains(Lerp(box.Center, corners[i], 0.99f)));
        EXPECT_FALSE(box.Contains(Lerp(box.Center, corners[i], 1.01f)));
    }
    EXPECT_TRUE(box.Contains(Vec3{0, 0, 10}));
    // This point is 10 from the centre, while the corners are only √(9 + 16 + 25) ≈ 7.07 away, so
    // it is outside however the box is turned.
    EXPECT_FALSE(box.Contains(Vec3{0, 0, 20}));
}

TEST(BoundingOrientedBox, ContainsAlignedBoxes)
{
    // A unit cube turned 45° about z: a diamond in the xy plane reaching √2 along x and y.
    const BoundingOrientedBox diamond{{0, 0, 0}, {1, 1, 1}, QuaternionRotationAxis({0, 0, 1}, kPi / 4.0f)};
    struct Case
    {
        const char* name;
        BoundingBox box;
        ContainmentType expected;
    };
    // In the xy plane a point is inside when |x| + |y| is at most √2 ≈ 1.414. The farthest corner
    // of "near a tip" gives 1.3 + 0.1 = 1.4 and just fits. "across a face" runs from 0.7 + 0.7 =
    // 1.4 to 1.1 + 1.1 = 2.2 and crosses. The nearest corner of the empty-corner case gives 2.2,
    // although it lies within the diamond's aligned bounds of ±1.414.
    const Case cases[] = {
        {"small at the centre", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, ContainmentType::Contains},
        {"near a tip", {{1.2f, 0, 0}, {0.1f, 0.1f, 0.1f}}, ContainmentType::Contains},
        {"across a face", {{0.9f, 0.9f, 0}, {0.2f, 0.2f, 0.2f}}, ContainmentType::Intersects},
        {"in the empty corner of its aligned bounds",
         {{1.2f, 1.2f, 0}, {0.1f, 0.1f, 0.1f}},
         ContainmentType::Disjoint},
        {"far away", {{10, 0, 0}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"above", {{0, 0, 2.5f}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"around it", {{0, 0, 0}, {3, 3, 3}}, ContainmentType::Intersects},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectContainment(diamond.Contains(c.box), c.expected);
    }
}

// Projections of both boxes' corners onto an axis; disjoint intervals prove the boxes are apart.
bool SeparatedAlong(const Vec3& axis, const Vec3 a[8], const Vec3 b[8])
{
    // Both ranges start from a real corner rather than from zero, which might lie outside them.
    // The axis need not have unit length, as its length scales both projections alike.
    float aMin = Dot3(axis, a[0]);
    float aMax = aMin;
    float bMin = Dot3(axis, b[0]);
    float bMax = bMin;
    for (int i = 1; i < 8; ++i)
    {
        aMin = std::fmin(aMin, Dot3(axis, a[i]));
        aMax = std::fmax(aMax, Dot3(axis, a[i]));
        bMin = std::fmin(bMin, Dot3(axis, b[i]));
        bMax = std::fmax(bMax, Dot3(axis, b[i]));
    }
    // The comparison is strict, so boxes that only touch along the axis are not separated. A zero
    // axis projects everything to 0 and also gives false.
    return aMax < bMin || bMax < aMin;
}

TEST(BoundingOrientedBox, BoxesApartOnlyAlongAnEdgeDirectionAreDisjoint)
{
    // The box is turned by 60° about the line that joins the two centres. Along x it reaches about
    // 1.61 and the other box 1, together 2.61 against a distance of 2.5, so they overlap there.
    // Along the joining line each reaches √2, together 2.83 against 3.54, so they are apart.
    const BoundingOrientedBox turned{
        {-2.5f, 2.5f, 0}, {1, 1, 1}, QuaternionRotationAxis({-1, 1, 0}, kPi / 3.0f)};
    const BoundingBox box{{0, 0, 0}, {1, 1, 1}};
    Vec3 turnedCorners[8];
    Vec3 boxCorners[8];
    turned.GetCorners(turnedCorners);
    box.GetCorners(boxCorners);
    // No face direction of either box separates them...
    const Vec3 turnedZ = Rotate({0, 0, 1}, turned.Orientation);
    const Vec3 faces[6] = {{1, 0, 0},
                           {0, 1, 0},
                           {0, 0, 1},
                           Rotate({1, 0, 0}, turned.Orientation),
                           Rotate({0, 1, 0}, turned.Orientation),
                           turnedZ};
    // These are preconditions, hence ASSERT: if a face direction separated the boxes, the final
    // check would pass without trying the edge directions.
    for (const Vec3& axis : faces)
    {
        ASSERT_FALSE(SeparatedAlong(axis, turnedCorners, boxCorners));
    }
    // ...but the direction across an edge of each does.
    ASSERT_TRUE(SeparatedAlong(Cross3(turnedZ, {0, 0, 1}), turnedCorners, boxCorners));
    // A containment test that tried only the six face directions would answer Intersects here. It
    // has to try cross products of the boxes' edges as well.
    ExpectContainment(turned.Contains(box), ContainmentType::Disjoint);
}

TEST(BoundingFrustum, FromPerspectiveMatrix)
{
    struct Case
    {
        float fov, aspect, nearZ, farZ;
    };
    const Case cases[] = {{kPi / 2.0f, 1.0f, 1.0f, 100.0f},
                          {kPi / 4.0f, 16.0f / 9.0f, 0.1f, 1000.0f},
                          {1.2f, 4.0f / 3.0f, 2.0f, 50.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fov " << c.fov << " aspect " << c.aspect);
        const BoundingFrustum f =
            BoundingFrustum::CreateFromMatrix(MatrixPerspectiveFovLH(c.fov, c.aspect, c.nearZ, c.farZ));
        // Slopes are offsets per unit of depth. The field of view is vertical, so its tangent
        // gives top and bottom directly, and left and right are that value times the aspect ratio.
        const float t = std::tan(c.fov / 2.0f);
        EXPECT_NEAR(f.RightSlope, t * c.aspect, 1e-4f);
        EXPECT_NEAR(f.LeftSlope, -t * c.aspect, 1e-4f);
        EXPECT_NEAR(f.TopSlope, t, 1e-4f);
        EXPECT_NEAR(f.BottomSlope, -t, 1e-4f);
        // The tolerance for near and far is a thousandth of the distance, since one fixed value
        // cannot suit both 0.1 and 1000.
        EXPECT_NEAR(f.Near, c.nearZ, c.nearZ * 1e-3f);
        EXPECT_NEAR(f.Far, c.farZ, c.farZ * 1e-3f);
        ExpectVec3Near(f.Origin, {0, 0, 0});
        EXPECT_EQ(f.Orientation, Quat::Identity());
    }
}

TEST(BoundingFrustum, FromSingularMatrixIsTheDefaultFrustum)
{
    // Scaling by zero has determinant 0, so there is no inverse to lead from clip space back to
    // the view. The fallback must be exactly the default frustum, hence the comparisons without
    // tolerance.
    const BoundingFrustum f = BoundingFrustum::CreateFromMatrix(MatrixScaling(0, 0, 0));
    const BoundingFrustum defaults;
    EXPECT_EQ(f.RightSlope, defaults.RightSlope);
    EXPECT_EQ(f.LeftSlope, defaults.LeftSlope);
    EXPECT_EQ(f.TopSlope, defaults.TopSlope);
    EXPECT_EQ(f.BottomSlope, defaults.BottomSlope);
    EXPECT_EQ(f.Near, defaults.Near);
    EXPECT_EQ(f.Far, defaults.Far);
}

TEST(BoundingFrustum, CornersLieOnTheNearAndFarPlanes)
{
    const BoundingFrustum f = ViewFrustum();
    Vec3 corners[8];
    f.GetCorners(corners);
    // The near face comes first, then the far face, each from top right to bottom right, bottom
    // left and top left. This is not the order a box uses, so corners of the two types must not be
    // paired by index.
    const Vec3 expected[8] = {{1, 1, 1},       {1, -1, 1},       {-1, -1, 1},       {-1, 1, 1},
                              {100, 100, 100}, {100, -100, 100}, {-100, -100, 100}, {-100, 100, 100}};
    for (int i = 0; i < 8; ++i)
    {
        ExpectVec3Near(corners[i], expected[i], 1e-2f);
    }
}

TEST(BoundingFrustum, ContainmentOfBoxes)
{
    const BoundingFrustum f = ViewFrustum();
    struct Case
    {
        const char* name;
        BoundingBox box;
        ContainmentType expected;
    };
    // The reach at a box's depth decides each side case. "inside near a side" extends to x = 46
    // where the view is at least 49 wide to the right, so it fits; "right of the view" starts at x
    // = 79 where the reach is at most 51. The two "around" boxes hold the camera or the whole
    // frustum, and that counts as intersecting.
    const Case cases[] = {
        {"inside", {{0, 0, 50}, {1, 1, 1}}, ContainmentType::Contains},
        {"inside near a side", {{45, 0, 50}, {1, 1, 1}}, ContainmentType::Contains},
        {"behind the camera", {{0, 0, -10}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"between camera and near plane", {{0, 0, 0.4f}, {0.1f, 0.1f, 0.1f}}, ContainmentType::Disjoint},
        {"beyond the far plane", {{0, 0, 150}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"right of the view", {{80, 0, 50}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"left of the view", {{-80, 0, 50}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"above the view", {{0, 80, 50}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"below the view", {{0, -80, 50}, {1, 1, 1}}, ContainmentType::Disjoint},
        {"straddling the near plane", {{0, 0, 1}, {0.5f, 0.5f, 0.5f}}, ContainmentType::Intersects},
        {"straddling the far plane", {{0, 0, 100}, {1, 1, 1}}, ContainmentType::Intersects},
        {"straddling the right plane", {{50, 0, 50}, {1, 1, 1}}, ContainmentType::Intersects},
        {"straddling the bottom plane", {{0, -50, 50}, {1, 1, 1}}, ContainmentType::Intersects},
        {"around the camera", {{0, 0, 0}, {2, 2, 2}}, ContainmentType::Intersects},
        {"around the whole frustum", {{0, 0, 50}, {500, 500, 500}}, ContainmentType::Intersects},
    };
    // One culler serves all the cases: it is built once per frustum and then asked about many
    // boxes. Its answers must match those of the frustum's own Contains.
    const FrustumCuller culler(f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectContainment(f.Contains(c.box), c.expected);
        ExpectContainment(culler.Contains(c.box), c.expected);
        EXPECT_EQ(f.Intersects(c.box), c.expected != ContainmentType::Disjoint);
    }
}

TEST(BoundingFrustum, ContainmentOfPoints)
{
    const BoundingFrustum f = ViewFrustum();
    struct Case
    {
        Vec3 point;
        bool inside;
    };
    // Points on the near and far planes, at depths 1 and 100, are inside. At depth 10 the sides
    // are at ±10, so 9.9 is inside and 10.1 is outside.
    const Case cases[] = {{{0, 0, 50}, true},      {{0, 0, 1}, true},        {{0, 0, 100}, true},
                          {{9.9f, 0, 10}, true},   {{0, 0, 0.5f}, false},    {{0, 0, 101}, false},
                          {{10.1f, 0, 10}, false}, {{0, -10.1f, 10}, false}, {{0, 0, -5}, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(f.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST(BoundingFrustum, PlacedByAWorldMatrix)
{
    // A camera at (10, 0, 0) turned 90° about y looks along +x.
    const Mat4 world = MatrixRotationY(kPi / 2.0f) * MatrixTranslation(10, 0, 0);
    const BoundingFrustum f = ViewFrustum().Transform(world);
    ExpectVec3Near(f.Origin, {10, 0, 0});
    ExpectSameRotation(f.Orientation, QuaternionRotationAxis({0, 1, 0}, kPi / 2.0f));
    EXPECT_NEAR(f.Near, 1.0f, 1e-4f);
    EXPECT_NEAR(f.Far, 100.0f, 1e-2f);
    EXPECT_NEAR(f.RightSlope, 1.0f, 1e-4f);

    // Depth is now x − 10. The box at x = 40 is 30 deep and on the axis; the one at the origin is
    // 10 behind the camera; the one at z = 40 has hardly any depth but lies far to the side.
    ExpectContainment(f.Contains(BoundingBox{{40, 0, 0}, {1, 1, 1}}), ContainmentType::Contains);
    ExpectContainment(f.Contains(BoundingBox{{0, 0, 0}, {1, 1, 1}}), ContainmentType::Disjoint);
    ExpectContainment(f.Contains(BoundingBox{{10, 0, 40}, {1, 1, 1}}), ContainmentType::Disjoint);
    // At depth 30 the side plane passes through z = 30, which is this box's centre, so the plane
    // cuts it.
    ExpectContainment(f.Contains(BoundingBox{{40, 0, 30}, {1, 1, 1}}), ContainmentType::Intersects);

    // The placed corners are the local corners moved by the matrix.
    Vec3 local[8];
    Vec3 placed[8];
    // A fresh frustum supplies the corners before placing. The tolerance of 1e-2 suits far corners
    // about 100 units out.
    ViewFrustum().GetCorners(local);
    f.GetCorners(placed);
    for (int i = 0; i < 8; ++i)
    {
        ExpectVec3Near(placed[i], TransformCoord(local[i], world), 1e-2f);
    }
}

TEST(BoundingFrustum, UniformScaleStretchesNearAndFar)
{
    const Mat4 world = MatrixScaling(2, 2, 2) * MatrixRotationX(0.3f) * MatrixTranslation(1, 2, 3);
    const BoundingFrustum f = ViewFrustum().Transform(world);
    // Near and far are distances and take the scale: 1 becomes 2 and 100 becomes 200. The slopes
    // are ratios of width to depth, so the scale cancels and they stay 1.
    EXPECT_NEAR(f.Near, 2.0f, 1e-4f);
    EXPECT_NEAR(f.Far, 200.0f, 1e-2f);
    ExpectVec3Near(f.Origin, {1, 2, 3});
    ExpectSameRotation(f.Orientation, QuaternionRotationAxis({1, 0, 0}, 0.3f));
    EXPECT_NEAR(f.TopSlope, 1.0f, 1e-4f);
}

TEST(BoundingFrustum, ContainmentAgreesWithTheBoxCorners)
{
    // A placed frustum against a grid of boxes: a contained box has all corners inside, a disjoint one has
    // none, and a box with corners on both sides is reported as intersecting.
    const BoundingFrustum f =
        ViewFrustum().Transform(MatrixRotationRollPitchYaw(0.3f, -0.8f, 0.2f) * MatrixTranslation(2, 1, -3));
    const FrustumCuller culler(f);
    // Counts the results by the enum's underlying value, which must therefore be 0, 1 or 2 to stay
    // within the array.
    int seen[3] = {0, 0, 0};
    for (int x = -12; x <= 12; ++x)
    {
        for (int y = -3; y <= 3; ++y)
        {
            for (int z = -12; z <= 12; ++z)
            {
                // The grid has 25 × 7 × 25 boxes, 8 apart, reaching ±96 in x and z and ±24 in y.
                // The extents differ per axis so that a mix-up of axes would show.
                const BoundingBox box{{x * 8.0f, y * 8.0f, z * 8.0f}, {2.0f, 3.0f, 2.5f}};
                Vec3 corners[8];
                box.GetCorners(corners);
                int cornersInside = 0;
                for (const Vec3& corner : corners)
                {
                    cornersInside += f.Contains(corner) ? 1 : 0;
                }
                const ContainmentType result = culler.Contains(box);
                ++seen[static_cast<int>(result)];
                SCOPED_TRACE(testing::Message() << "box at " << x << ", " << y << ", " << z);
                // The implications run one way only. A box with no corner inside may still be
                // crossed by the frustum or surround it, so zero corners do not demand Disjoint.
                if (result == ContainmentType::Contains)
                {
                    EXPECT_EQ(cornersInside, 8);
                }
                if (result == ContainmentType::Disjoint)
                {
                    EXPECT_EQ(cornersInside, 0);
                }
                if (cornersInside > 0 && cornersInside < 8)
                {
                    EXPECT_EQ(result, ContainmentType::Intersects);
                }
            }
        }
    }
    // The grid reaches all three outcomes, so each branch above was exercised.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(BoundingFrustum, PlanesFaceOutwards)
{
    const BoundingFrustum f =
        ViewFrustum().Transform(MatrixRotationRollPitchYaw(0.2f, 1.0f, -0.4f) * MatrixTranslation(5, -3, 8));
    Vec4 planes[6];
    f.GetPlanes(planes);
    Vec3 corners[8];
    f.GetCorners(corners);
    Vec3 centre{0, 0, 0};
    for (const Vec3& c : corners)
    {
        // The average of the eight corners lies strictly inside, because the frustum is convex and
        // has volume.
        centre = centre + c / 8.0f;
    }
    for (const Vec4& p : planes)
    {
        EXPECT_NEAR(Length3(p), 1.0f, 1e-5f);
        // With a unit normal, the dot product plus w is the signed distance from the plane. It is
        // negative inside because the normals point outwards; a reader that expects inward normals
        // would have to flip the sign.
        EXPECT_LT(Dot3(ToVec3(p), centre) + p.w, 0.0f);
        // Every corner lies on or inside every plane.
        for (const Vec3& c : corners)
        {
            // Four corners lie on each plane, so their distance is zero apart from rounding. The
            // allowance of 1e-3 covers that at distances above 100.
            EXPECT_LE(Dot3(ToVec3(p), c) + p.w, 1e-3f);
        }
    }
}
} // namespace
