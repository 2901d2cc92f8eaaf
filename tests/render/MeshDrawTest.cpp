/*
 * Checks that IsTransparent reports a material as transparent when its opacity is below 1 or its
 * opacity texture bit is set, whatever the other texture bits are.
 */
#include "render/MeshDraw.h"
#include "render/model/Material.h"
#include "render/model/TextureType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

struct TransparencyCase
{
    // Becomes part of the test's name, so it must be unique and, as GoogleTest demands, made of
    // letters and digits.
    const char* name;
    float opacity;
    uint32_t textureFlags;
    bool transparent;
};

class Transparency : public testing::TestWithParam<TransparencyCase>
{
};

TEST_P(Transparency, FollowsOpacityAndTheOpacityTextureBit)
{
    MaterialProperties properties;
    properties.Opacity = GetParam().opacity;
    properties.TextureFlags = GetParam().textureFlags;
    EXPECT_EQ(IsTransparent(Material(properties)), GetParam().transparent);
}

constexpr uint32_t kOpacityBit = TextureFlagBit(TextureType::Opacity);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// std::nextafter(1.0f, 0.0f) is the largest float below 1, so the limit has no tolerance. A
// comparison with NaN is false, so NaN opacity counts as opaque unless the texture bit is set; a
// test written as "not at least 1" would turn that case round.
INSTANTIATE_TEST_SUITE_P(
    Materials, Transparency,
    testing::Values(TransparencyCase{"Opaque", 1.0f, 0, false}, TransparencyCase{"Half", 0.5f, 0, true},
                    TransparencyCase{"JustBelowOne", std::nextafter(1.0f, 0.0f), 0, true},
                    TransparencyCase{"Zero", 0.0f, 0, true}, TransparencyCase{"AboveOne", 1.5f, 0, false},
                    TransparencyCase{"OpacityTexture", 1.0f, kOpacityBit, true},
                    TransparencyCase{"OtherTextures", 1.0f, 0xFFFu & ~kOpacityBit, false},
                    TransparencyCase{"NaN", kNaN, 0, false},
                    TransparencyCase{"NaNWithTexture", kNaN, kOpacityBit, true},
                    TransparencyCase{"NegativeInfinity", -std::numeric_limits<float>::infinity(), 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
