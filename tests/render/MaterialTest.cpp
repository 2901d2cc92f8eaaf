/*
 * Tests the property record and texture slots of Material, and the input layout that describes
 * MeshVertex to Direct3D 12. SetTexture has two effects that must stay in step: it stores the
 * pointer under its type and sets or clears that type's bit in TextureFlags. A parameterised test
 * runs through the slots and some values outside them, starting with the other bits set so that a
 * stray change shows.
 */
#include "render/model/Material.h"
#include "render/model/MeshVertex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Material never looks inside a texture, so any non-empty pointer stands in for one.
std::shared_ptr<Texture> StandInTexture()
{
    const auto owner = std::make_shared<int>(0);
    return std::shared_ptr<Texture>(owner, reinterpret_cast<Texture*>(owner.get()));
}

void ExpectVec4(const Vec4& actual, const Vec4& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

TEST(MaterialProperties, DefaultsAreTheUnlitWhiteRecord)
{
    const Material material;
    const MaterialProperties& properties = material.GetMaterialProperties();
    ExpectVec4(properties.Diffuse, {1, 1, 1, 1});
    ExpectVec4(properties.Specular, {1, 1, 1, 1});
    ExpectVec4(properties.Emissive, {0, 0, 0, 1});
    ExpectVec4(properties.Ambient, {0, 0, 0, 1});
    ExpectVec4(properties.Reflectance, {0, 0, 0, 0});
    EXPECT_EQ(properties.Opacity, 1.0f);
    EXPECT_EQ(properties.SpecularPower, 128.0f);
    EXPECT_EQ(properties.IndexOfRefraction, 1.45f);
    EXPECT_EQ(properties.BumpIntensity, 1.0f);
    EXPECT_EQ(properties.TextureFlags, 0u);
    // The padding is uploaded with the record; it must not carry stray bytes.
    const uint32_t zero[3] = {};
    EXPECT_EQ(std::memcmp(properties.Padding, zero, sizeof(zero)), 0);
    // The remainder is zero only when the record starts on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&properties) % 16, 0u);
    EXPECT_TRUE(material.GetTextures().empty());
    EXPECT_EQ(material.GetName(), "");
}

struct FlagCase
{
    // A raw number instead of a TextureType, so that values outside the slots can be tried too.
    uint32_t type;
    // Zero for a type that has no slot.
    uint32_t bit;
};

class SetTextureFlags : public testing::TestWithParam<FlagCase>
{
};

TEST_P(SetTextureFlags, ATextureSetsItsBitAndAnEmptyOneClearsOnlyThatBit)
{
    const TextureType type = static_cast<TextureType>(GetParam().type);
    EXPECT_EQ(TextureFlagBit(type), GetParam().bit);

    // Every other slot filled and InvertNormalY set: none of them may move.
    MaterialProperties start;
    // For type 2 with bit 0x004 the start is 0xFFB; setting the texture gives 0xFFF and clearing
    // it returns to 0xFFB. For a type without a bit the start is 0xFFF and stays there throughout.
    start.TextureFlags = 0xFFFu & ~GetParam().bit;
    Material material(start);

    const std::shared_ptr<Texture> first = StandInTexture();
    material.SetTexture(type, first);
    EXPECT_EQ(material.GetMaterialProperties().TextureFlags, start.TextureFlags | GetParam().bit);
    EXPECT_EQ(material.GetTexture(type), first);

    const std::shared_ptr<Texture> second = StandInTexture();
    material.SetTexture(type, second);
    EXPECT_EQ(material.GetTexture(type), second) << "a later texture replaces the earlier one";
    // The starting flags came without textures, so this type is the only entry, and replacing its
    // texture must not add another.
    EXPECT_EQ(material.GetTextures().size(), 1u);

    material.SetTexture(type, nullptr);
    EXPECT_EQ(material.GetMaterialProperties().TextureFlags, start.TextureFlags);
    EXPECT_EQ(material.GetTexture(type), nullptr);
    // GetTexture returns null both for an empty entry and for a missing one, so the count is
    // needed to tell them apart.
    ASSERT_EQ(material.GetTextures().count(type), 1u) << "the empty texture is stored under its type";
}

// Slots 0 to 9 use the bit 1 << type, for example 1 << 9 = 0x200. Slot 10 breaks the pattern: 1 <<
// 10 would be 0x400, which is taken, so it uses 0x800.
INSTANTIATE_TEST_SUITE_P(Slots, SetTextureFlags,
                         testing::Values(FlagCase{0, 0x001}, FlagCase{1, 0x002}, FlagCase{2, 0x004},
                                         FlagCase{3, 0x008}, FlagCase{4, 0x010}, FlagCase{5, 0x020},
                                         FlagCase{6, 0x040}, FlagCase{7, 0x080}, FlagCase{8, 0x100},
                                         FlagCase{9, 0x200}, FlagCase{10, 0x800}));
// Outside the slots a texture is only stored; 0x400 is InvertNormalY, not a slot.
INSTANTIATE_TEST_SUITE_P(OutOfRange, SetTextureFlags,
                         testing::Values(FlagCase{11, 0}, FlagCase{0x400, 0}, FlagCase{0xFFFFFFFFu, 0}));

// Diffuse has bit 0x004 and Normal 0x020, together 0x024. Setting Bump to null while it is already
// empty changes nothing, and clearing Diffuse leaves 0x020.
TEST(Material, SlotsKeepTheirOwnBits)
{
    Material material;
    material.SetTexture(TextureType::Diffuse, StandInTexture());
    material.SetTexture(TextureType::Normal, StandInTexture());
    material.SetTexture(TextureType::Bump, nullptr);
    EXPECT_EQ(material.GetMaterialProperties().TextureFlags, 0x024u);
    material.SetTexture(TextureType::Diffuse, nullptr);
    EXPECT_EQ(material.GetMaterialProperties().TextureFlags, 0x020u);
    EXPECT_EQ(material.GetTexture(TextureType::Shadow), nullptr) << "a slot never set is empty";
    // Asked after GetTexture on purpose: a lookup of a slot never set must not create an entry.
    EXPECT_EQ(material.GetTextures().count(TextureType::Shadow), 0u);
}

TEST(MeshVertex, InputLayoutWalksTheRecordFieldByField)
{
    const char* const names[] = {"POSITION", "NORMAL", "TANGENT", "BITANGENT", "TEXCOORD"};
    const size_t offsets[] = {offsetof(MeshVertex, Position), offsetof(MeshVertex, Normal),
                              offsetof(MeshVertex, Tangent), offsetof(MeshVertex, Bitangent),
                              offsetof(MeshVertex, TexCoord)};
    // Running offset of the next element. Five elements of three floats start at 0, 12, 24, 36 and
    // 48 and end at 60.
    size_t appended = 0;
    for (size_t i = 0; i < kMeshVertexInputLayout.size(); ++i)
    {
        const D3D12_INPUT_ELEMENT_DESC& element = kMeshVertexInputLayout[i];
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(element.SemanticName, names[i]);
        EXPECT_EQ(element.SemanticIndex, 0u);
        EXPECT_EQ(element.InputSlot, 0u);
        EXPECT_EQ(element.InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
        EXPECT_EQ(element.InstanceDataStepRate, 0u);
        // This check and the format check must hold before the sum means anything: it assumes that
        // each element follows the previous one and takes 12 bytes.
        ASSERT_EQ(element.AlignedByteOffset, D3D12_APPEND_ALIGNED_ELEMENT);
        ASSERT_EQ(element.Format, DXGI_FORMAT_R32G32B32_FLOAT);
        // Appended elements land where the record keeps the field.
        EXPECT_EQ(appended, offsets[i]);
        appended += 3 * sizeof(float);
    }
    // Catches what the loop cannot: a layout with too few elements, or a record with further
    // fields or padding after TexCoord.
    EXPECT_EQ(appended, sizeof(MeshVertex));
}
} // namespace
