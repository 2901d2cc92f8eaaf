/*
 * Checks that a camera component and the scene node it owns agree on field of view, aspect and
 * clip planes. The values reach the component through XML, through defaults when elements are
 * absent, or through setters, and are then read back from the component and from its node's
 * projection. Further tests run Init again on a live component, write the component out and read
 * it in again, and feed in values that no projection can use. Angles are degrees in XML and
 * radians in the getters and setters. The helpers parse a short XML string and pass its first
 * element to Init.
 */
#include "app/Application.h"
#include "render/components/CameraComponent.h"
#include "scene/BasicCameraNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

// EXPECT_TRUE records a failure without stopping, so a camera comes back even when parsing or Init
// failed. The document is destroyed on return, so the camera must have taken what it needs from
// the element by then.
std::shared_ptr<CameraComponent> MakeCamera(const std::string& xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    auto camera = std::make_shared<CameraComponent>();
    EXPECT_TRUE(camera->Init(document.first_child()));
    return camera;
}

// Runs Init on a component that is already set up. The result is returned, not checked here, so
// the caller can stop its test on a failure.
bool Reinit(CameraComponent& camera, const std::string& xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    return camera.Init(document.first_child());
}

TEST(CameraComponent, DefaultsWithoutChildren)
{
    const auto camera = MakeCamera("<CameraComponent/>");
    EXPECT_FLOAT_EQ(camera->GetFov(), kPiOver2);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 100.0f);
    const std::shared_ptr<BasicCameraNode> node = camera->GetCameraNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "CameraComponent");
    EXPECT_NEAR(node->GetFovY(), kPiOver2, 1e-5f);
    // The node reads its planes back from the projection, which costs some precision.
    EXPECT_NEAR(node->GetNear(), 0.1f, 1e-5f);
    // In relative terms this is as strict as the near check: 0.01 in 100 and 0.00001 in 0.1 are
    // both one part in ten thousand.
    EXPECT_NEAR(node->GetFar(), 100.0f, 1e-2f);
}

TEST(CameraComponent, FovInDegreesIsKeptByAnOverrideWithoutIt)
{
    const auto camera =
        MakeCamera("<CameraComponent><Fov>60</Fov><Near>0.5</Near><Far>80</Far></CameraComponent>");
    // 60 degrees is 60 * pi / 180 = 1.0471976 radians.
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.0471976f);
    EXPECT_NEAR(camera->GetCameraNode()->GetFovY(), 1.0471976f, 1e-5f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 80.0f);

    // Holding the first node keeps its address in use, so the comparison below cannot be fooled by
    // a new node allocated in the same place.
    const std::shared_ptr<BasicCameraNode> first = camera->GetCameraNode();
    ASSERT_TRUE(Reinit(*camera, "<CameraComponent><Far>40</Far></CameraComponent>"));
    EXPECT_NE(camera->GetCameraNode(), first) << "an override makes a new node";
    // The kept angle must stay in radians. Converting it from degrees a second time would give
    // about 0.018.
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.0471976f);
    EXPECT_NEAR(camera->GetCameraNode()->GetFovY(), 1.0471976f, 1e-5f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 40.0f);
    EXPECT_NEAR(camera->GetCameraNode()->GetFar(), 40.0f, 1e-3f);
}

TEST(CameraComponent, AspectIsTheConfiguredWindowsWidthOverHeight)
{
    // This part has to run before the Application below is constructed, because it checks the
    // fallback aspect.
    const ApplicationOptions defaults;
    EXPECT_FLOAT_EQ(MakeCamera("<CameraComponent/>")->GetAspect(),
                    static_cast<float>(defaults.Width) / static_cast<float>(defaults.Height))
        << "before the application exists, the settings' defaults";

    Application application;
    ApplicationOptions options;
    options.Width = 1000;
    options.Height = 400;
    ASSERT_TRUE(application.Init(options));
    const auto camera = MakeCamera("<CameraComponent/>");
    // 1000 / 400 = 2.5, a ratio that whole-number division would cut to 2.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.5f);
    EXPECT_NEAR(camera->GetCameraNode()->GetAspect(), 2.5f, 1e-5f);
}

// A setter of the near or far plane, and the value it is given.
struct PlaneSetter
{
    const char* name;
    std::function<void(CameraComponent&)> set;
    // Component and node are read separately, so a setter that updates only one of them is caught.
    std::function<float(const CameraComponent&)> componentValue;
    std::function<float(const BasicCameraNode&)> nodeValue;
    float value;
};

TEST(CameraComponent, NearAndFarSettersChangeOnlyTheProjection)
{
    // Each new value differs from its default and still leaves near before far: 2 against the
    // default 100, and the default 0.1 against 30.
    const PlaneSetter setters[] = {
        {"near", [](CameraComponent& c) { c.SetNear(2.0f); },
         [](const CameraComponent& c) { return c.GetNear(); },
         [](const BasicCameraNode& n) { return n.GetNear(); }, 2.0f},
        {"far", [](CameraComponent& c) { c.SetFar(30.0f); },
         [](const CameraComponent& c) { return c.GetFar(); },
         [](const BasicCameraNode& n) { return n.GetFar(); }, 30.0f},
    };
    for (const PlaneSetter& setter : setters)
    {
        SCOPED_TRACE(setter.name);
        const auto camera = MakeCamera("<CameraComponent><Fov>50</Fov></CameraComponent>");
        // A plain reference is enough because the camera owns the node, but it also means that a
        // setter must change this node in place. If it made a new one, as a second Init does, the
        // reference would dangle.
        const BasicCameraNode& node = *camera->GetCameraNode();
        // The matrix and the frustum are copied, since the node changes under the reference once
        // the setter runs.
        const Mat4 projection = node.GetProjection();
        const float fov = node.GetFovY();
        const float aspect = node.GetAspect();
        const BoundingFrustum frustum = node.GetFrustum();

        setter.set(*camera);
        // Both comparisons are exact, so the plane must come back from the node without the
        // rounding that the defaults test allows.
        EXPECT_EQ(setter.componentValue(*camera), setter.value);
        EXPECT_EQ(setter.nodeValue(node), setter.value);
        EXPECT_NE(node.GetProjection()(2, 2), projection(2, 2)) << "the depth terms follow the plane";
        EXPECT_NE(node.GetProjection()(3, 2), projection(3, 2));
        // The two scale terms depend on field of view and aspect alone, so moving a plane must
        // leave them bit for bit the same.
        EXPECT_EQ(node.GetProjection()(0, 0), projection(0, 0));
        EXPECT_EQ(node.GetProjection()(1, 1), projection(1, 1));
        EXPECT_EQ(node.GetFovY(), fov);
        EXPECT_EQ(node.GetAspect(), aspect);
        EXPECT_EQ(node.GetFrustum().RightSlope, frustum.RightSlope);
        EXPECT_EQ(node.GetFrustum().TopSlope, frustum.TopSlope);
    }
}

TEST(CameraComponent, FovSetterReachesTheNode)
{
    const auto camera = MakeCamera("<CameraComponent/>");
    const Mat4 projection = camera->GetCameraNode()->GetProjection();
    // Narrowing from pi/2 to 0.8 raises the vertical scale, 1 / tan(fov / 2), from 1 to about
    // 2.37.
    camera->SetFov(0.8f);
    EXPECT_EQ(camera->GetFov(), 0.8f);
    EXPECT_NEAR(camera->GetCameraNode()->GetFovY(), 0.8f, 1e-5f);
    EXPECT_GT(camera->GetCameraNode()->GetProjection()(1, 1), projection(1, 1))
        << "a narrower view scales up";
}

TEST(CameraComponent, WrittenElementReadsBackFovNearAndFar)
{
    const auto read =
        MakeCamera("<CameraComponent><Fov>55</Fov><Near>0.3</Near><Far>150</Far></CameraComponent>");
    const auto set = MakeCamera("<CameraComponent/>");
    // This angle is about 70.7355 degrees, so the written text needs enough digits for the
    // conversion back to radians to give exactly the same float.
    set->SetFov(1.2345678f);
    set->SetNear(0.05f);
    set->SetFar(1234.5f);
    for (const auto& camera : {read, set})
    {
        pugi::xml_document document;
        CameraComponent copy;
        ASSERT_TRUE(copy.Init(camera->WriteXmlElement(document)));
        EXPECT_EQ(copy.GetFov(), camera->GetFov());
        EXPECT_EQ(copy.GetNear(), camera->GetNear());
        EXPECT_EQ(copy.GetFar(), camera->GetFar());
    }
}

struct UnusableCameraCase
{
    const char* name;
    std::string xml;
    // May be empty, in which case the XML alone holds the unusable value.
    std::function<void(CameraComponent&)> set;
};

TEST(CameraComponent, ReportsTheValuesTheNodeDrawsWithWhereItReplacedOrRefusedOne)
{
    const UnusableCameraCase cases[] = {
        {"a field of view of 0", "<CameraComponent><Fov>0</Fov></CameraComponent>", nullptr},
        {"a field of view of 180", "<CameraComponent><Fov>180</Fov></CameraComponent>", nullptr},
        {"a near plane of 0", "<CameraComponent><Near>0</Near><Far>50</Far></CameraComponent>", nullptr},
        {"a near plane beyond the far one", "<CameraComponent><Near>10</Near><Far>5</Far></CameraComponent>",
         nullptr},
        {"a field of view of 0 set", "<CameraComponent><Fov>60</Fov></CameraComponent>",
         [](CameraComponent& c) { c.SetFov(0.0f); }},
        {"a negative near plane set", "<CameraComponent><Near>0.5</Near></CameraComponent>",
         [](CameraComponent& c) { c.SetNear(-1.0f); }},
        {"a far plane before the near one set", "<CameraComponent><Near>0.5</Near></CameraComponent>",
         [](CameraComponent& c) { c.SetFar(0.25f); }},
    };
    for (const UnusableCameraCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto camera = MakeCamera(c.xml);
        if (c.set)
            c.set(*camera);
        const BasicCameraNode& node = *camera->GetCameraNode();
        // Checked first, because a component and a node that agreed on the same unusable values
        // would pass the comparisons below.
        ASSERT_TRUE(BasicCameraNode::IsValidPerspective(node.GetFovY(), node.GetAspect(), node.GetNear(),
                                                        node.GetFar()));
        EXPECT_NEAR(camera->GetFov(), node.GetFovY(), 1e-5f);
        EXPECT_NEAR(camera->GetAspect(), node.GetAspect(), 1e-5f);
        EXPECT_NEAR(camera->GetNear(), node.GetNear(), 1e-5f);
        // The tolerance grows with the distance: 0.05 for a far plane at 50, 0.1 for one at 100.
        EXPECT_NEAR(camera->GetFar(), node.GetFar(), 1e-3f * node.GetFar())
            << "the node reads far back from its matrix";
    }
}

} // namespace
