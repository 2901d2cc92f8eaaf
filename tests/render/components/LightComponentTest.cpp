/*
 * Checks how a light component turns its XML element into the parameters of its light node, and
 * that writing the light out and reading it in again loses nothing. A table of cases pairs an XML
 * text with the parameters expected from it, and each case runs through both parameterised tests.
 * The expected sets start from default parameters and change only what the case is about, so a
 * value the XML leaves out is checked against its default. A separate test covers elements that
 * Init must reject.
 */
#include "render/components/LightComponent.h"
#include "scene/LightNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace
{

// One row of the table. The expected parameters are complete, so a field that the XML does not
// mention is compared as well.
struct LightCase
{
    const char* title;
    std::string xml;
    LightParameters expected;
};

// GoogleTest finds this operator through the type's namespace and prints the title for a failing
// case instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LightCase& each)
{
    return out << each.title;
}

LightParameters With(LightType type)
{
    LightParameters parameters;
    parameters.lightType = type;
    return parameters;
}

// Has to match the EveryValue case number for number, so a change to one needs the same change in
// the other.
LightParameters Lamp()
{
    LightParameters parameters;
    parameters.lightType = LightType::Spot;
    parameters.strength = {0.5f, 0.25f, 2.0f};
    parameters.attenuationConst = 1.0f;
    parameters.attenuationLinear = 0.5f;
    parameters.attenuationExp = 0.125f;
    parameters.range = 12.0f;
    parameters.spot = 8.0f;
    parameters.ambient = {0.2f, 0.3f, 0.4f};
    return parameters;
}

// Red strength, linear attenuation, spot and green ambient come from the XML. The other two
// channels of each colour are spelled out because the colour is assigned as a whole: strength {3,
// 1, 1} has 1 as its default channel, ambient {0.01, 0.5, 0.01} has 0.01.
LightParameters PartlyGiven()
{
    LightParameters parameters;
    parameters.lightType = LightType::Point;
    parameters.strength = {3.0f, 1.0f, 1.0f};
    parameters.attenuationLinear = 0.75f;
    parameters.spot = 4.0f;
    parameters.ambient = {0.01f, 0.5f, 0.01f};
    return parameters;
}

// "2.5 units" is read as 2.5, and "1e99", which is beyond the range of a float, is expected as 0
// and not as infinity. The linear and exponential terms stay at their defaults here, and that is
// what "none" and the empty text must produce.
LightParameters NumbersFromLeadingText()
{
    LightParameters parameters;
    parameters.attenuationConst = 2.5f;
    parameters.range = 0.0f;
    return parameters;
}

class LightComponentTest : public ::testing::TestWithParam<LightCase>
{
};

TEST_P(LightComponentTest, ReadsTheLightElementIntoItsNode)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(GetParam().xml.c_str()));
    LightComponent light;
    ASSERT_TRUE(light.Init(document.first_child()));
    const std::shared_ptr<LightNode> node = light.GetLightNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "LightNode");
    EXPECT_EQ(node->GetToWorld(), Mat4::Identity());

    // A reference into the node, which the shared pointer above keeps alive for the comparisons.
    const LightParameters& actual = node->GetLightParameters();
    const LightParameters& expected = GetParam().expected;
    EXPECT_EQ(actual.lightType, expected.lightType);
    EXPECT_FLOAT_EQ(actual.strength.x, expected.strength.x);
    EXPECT_FLOAT_EQ(actual.strength.y, expected.strength.y);
    EXPECT_FLOAT_EQ(actual.strength.z, expected.strength.z);
    EXPECT_FLOAT_EQ(actual.attenuationConst, expected.attenuationConst);
    EXPECT_FLOAT_EQ(actual.attenuationLinear, expected.attenuationLinear);
    EXPECT_FLOAT_EQ(actual.attenuationExp, expected.attenuationExp);
    EXPECT_FLOAT_EQ(actual.range, expected.range);
    EXPECT_FLOAT_EQ(actual.spot, expected.spot);
    EXPECT_FLOAT_EQ(actual.ambient.x, expected.ambient.x);
    EXPECT_FLOAT_EQ(actual.ambient.y, expected.ambient.y);
    EXPECT_FLOAT_EQ(actual.ambient.z, expected.ambient.z);
}

// The element the light writes gives the same light again, value for value.
TEST_P(LightComponentTest, WrittenElementReadsBackTheSameLight)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(GetParam().xml.c_str()));
    LightComponent light;
    ASSERT_TRUE(light.Init(document.first_child()));
    // The document owns the element that WriteXmlElement returns, so it must still exist while the
    // copy's Init reads from it.
    pugi::xml_document written;
    LightComponent copy;
    ASSERT_TRUE(copy.Init(light.WriteXmlElement(written)));
    const LightParameters& expected = light.GetLightNode()->GetLightParameters();
    const LightParameters& actual = copy.GetLightNode()->GetLightParameters();
    EXPECT_EQ(actual.lightType, expected.lightType);
    // Exact comparison, unlike the test above: values such as 0.2 and 0.3 have no exact binary
    // form, so the text must carry enough digits to restore the same float.
    EXPECT_EQ(actual.strength, expected.strength);
    EXPECT_EQ(actual.attenuationConst, expected.attenuationConst);
    EXPECT_EQ(actual.attenuationLinear, expected.attenuationLinear);
    EXPECT_EQ(actual.attenuationExp, expected.attenuationExp);
    EXPECT_EQ(actual.range, expected.range);
    EXPECT_EQ(actual.spot, expected.spot);
    EXPECT_EQ(actual.ambient, expected.ambient);
}

// The lambda at the end turns each title into part of a test name, so a title must be unique and
// made of letters and digits, without spaces. Type names are matched with their case, and any text
// other than the two known names falls back to a directional light.
INSTANTIATE_TEST_SUITE_P(
    Elements, LightComponentTest,
    ::testing::Values(
        LightCase{"NoTypeIsDirectionalWithDefaults", "<LightComponent><Light/></LightComponent>",
                  LightParameters{}},
        LightCase{"PointLight", R"(<LightComponent><Light type="PointLight"/></LightComponent>)",
                  With(LightType::Point)},
        LightCase{"SpotLight", R"(<LightComponent><Light type="SpotLight"/></LightComponent>)",
                  With(LightType::Spot)},
        LightCase{"LowerCasePointLightIsDirectional",
                  R"(<LightComponent><Light type="pointlight"/></LightComponent>)",
                  With(LightType::Directional)},
        LightCase{"UpperCaseSpotLightIsDirectional",
                  R"(<LightComponent><Light type="SPOTLIGHT"/></LightComponent>)",
                  With(LightType::Directional)},
        LightCase{"OtherTextIsDirectional",
                  R"(<LightComponent><Light type="DirectionalLight"/></LightComponent>)",
                  With(LightType::Directional)},
        LightCase{"EveryValue",
                  R"(<LightComponent><Light type="SpotLight"><Strength r="0.5" g="0.25" b="2"/>
                     <Attenuation const="1" linear="0.5" exp="0.125"/><Shape range="12" spot="8"/>
                     <Ambient r="0.2" g="0.3" b="0.4"/></Light></LightComponent>)",
                  Lamp()},
        LightCase{"MissingChannelsAndAttributesKeepTheirDefaults",
                  R"(<LightComponent><Light type="PointLight"><Strength r="3"/><Attenuation linear="0.75"/>
                     <Shape spot="4"/><Ambient g="0.5"/></Light></LightComponent>)",
                  PartlyGiven()},
        LightCase{"AttributeNumbersAreTheirLeadingNumberOrZero",
                  R"(<LightComponent><Light><Attenuation const="2.5 units" linear="none" exp=""/>
                     <Shape range="1e99"/></Light></LightComponent>)",
                  NumbersFromLeadingText()}),
    [](const ::testing::TestParamInfo<LightCase>& info) { return std::string(info.param.title); });

// Colours are stricter than the other attributes: "none" as an attenuation is read as 0, while a
// word in a colour channel makes Init fail. An element named Lights does not count as a Light.
TEST(LightComponent, InitFailsWithoutALightOrWithAColourThatIsNoNumber)
{
    for (const char* xml : {"<LightComponent/>", "<LightComponent><Lights/></LightComponent>",
                            R"(<LightComponent><Light><Strength r="bright"/></Light></LightComponent>)",
                            R"(<LightComponent><Light><Ambient b="dim"/></Light></LightComponent>)"})
    {
        // Names the XML in a failure message, since the four inputs share the same assertions.
        SCOPED_TRACE(xml);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(xml));
        LightComponent light;
        EXPECT_FALSE(light.Init(document.first_child()));
    }
}

} // namespace
