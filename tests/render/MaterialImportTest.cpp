/*
 * Checks the import of an assimp material in four steps: the table that assigns texture types to
 * slots, the fetch of one texture per table row, the reading of colours and numbers into
 * MaterialProperties, and the choice between bump and normal map by bit depth. The cases build an
 * aiMaterial in memory, so no model file or importer takes part. The fetch tests walk the same
 * table that the first test pins down, so a changed row shows up there first.
 */
#include "render/model/MaterialImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace material_import;

namespace
{
void AddTexture(aiMaterial& material, aiTextureType type, const std::string& name, unsigned index = 0)
{
    // The material keeps its own copy of the string, so the local may go out of scope.
    // AI_MATKEY_TEXTURE expands to three arguments: key, texture type and index.
    const aiString path(name);
    material.AddProperty(&path, AI_MATKEY_TEXTURE(type, index));
}

// Folds type and name into one string, so a single comparison checks both and a failure prints
// readably. Type 1 with "a.png" gives "1:a.png", and an empty result gives "none".
std::string Describe(const std::optional<FetchedTexture>& fetched)
{
    return fetched ? std::to_string(fetched->type) + ":" + fetched->name : "none";
}

// Which slot each row fills and whether it is read as sRGB.
TEST(TextureRows, SlotsAndColourSpacesInFillOrder)
{
    struct Row
    {
        aiTextureType first;
        aiTextureType alternative;
        TextureType slot;
        bool sRGB;
    };
    // Compared index by index, so the order counts as well as the content. aiTextureType_NONE
    // marks a row without an alternative.
    const Row expected[] = {
        {aiTextureType_AMBIENT_OCCLUSION, aiTextureType_AMBIENT, TextureType::Ambient, true},
        {aiTextureType_EMISSIVE, aiTextureType_NONE, TextureType::Emissive, true},
        {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE, TextureType::Diffuse, true},
        {aiTextureType_SPECULAR, aiTextureType_NONE, TextureType::Specular, true},
        {aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_SHININESS, TextureType::SpecularPower, false},
        {aiTextureType_OPACITY, aiTextureType_NONE, TextureType::Opacity, false},
        {aiTextureType_NORMALS, aiTextureType_HEIGHT, TextureType::Normal, false},
        {aiTextureType_DISPLACEMENT, aiTextureType_NONE, TextureType::Displacement, false},
        {aiTextureType_METALNESS, aiTextureType_REFLECTION, TextureType::Metalness, false},
    };
    // Must stop the test on a mismatch: the loop runs to the size of kTextureRows and would read
    // past the end of a shorter expected array.
    ASSERT_EQ(kTextureRows.size(), std::size(expected));
    for (size_t i = 0; i < kTextureRows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kTextureRows[i].first, expected[i].first);
        EXPECT_EQ(kTextureRows[i].alternative, expected[i].alternative);
        EXPECT_EQ(kTextureRows[i].slot, expected[i].slot);
        EXPECT_EQ(kTextureRows[i].sRGB, expected[i].sRGB);
    }
}

// For every row: the first type wins over the alternative, the alternative stands in alone, and a first type
// whose texture 0 cannot be fetched hands over to the alternative.
TEST(FetchTexture, FirstTypeWinsThenTheAlternative)
{
    for (const TextureRow& row : kTextureRows)
    {
        SCOPED_TRACE(row.first);
        aiMaterial none;
        EXPECT_EQ(Describe(FetchTexture(none, row)), "none");

        aiMaterial firstOnly;
        AddTexture(firstOnly, row.first, "first.png");
        EXPECT_EQ(Describe(FetchTexture(firstOnly, row)), std::to_string(row.first) + ":first.png");

        // The remaining checks store a texture under the alternative type, which needs a real one.
        if (row.alternative == aiTextureType_NONE)
        {
            continue;
        }
        aiMaterial both;
        // The alternative goes in first, so a fetch that merely took the earliest stored texture
        // would fail here.
        AddTexture(both, row.alternative, "alternative.png");
        AddTexture(both, row.first, "first.png");
        EXPECT_EQ(Describe(FetchTexture(both, row)), std::to_string(row.first) + ":first.png");

        aiMaterial alternativeOnly;
        AddTexture(alternativeOnly, row.alternative, "alternative.png");
        EXPECT_EQ(Describe(FetchTexture(alternativeOnly, row)),
                  std::to_string(row.alternative) + ":alternative.png");

        // The first type counts two textures but has no texture 0.
        aiMaterial firstWithoutTextureZero;
        // assimp counts textures as the highest index plus one, so a lone texture at index 1
        // counts as two. Trusting the count alone would choose this type and then find nothing at
        // index 0.
        AddTexture(firstWithoutTextureZero, row.first, "second.png", 1);
        AddTexture(firstWithoutTextureZero, row.alternative, "alternative.png");
        EXPECT_EQ(Describe(FetchTexture(firstWithoutTextureZero, row)),
                  std::to_string(row.alternative) + ":alternative.png");
    }
}

TEST(FetchTexture, OnlyTextureZeroOfTheTypeIsTaken)
{
    aiMaterial material;
    // Index 1 is stored before index 0, so the stored order cannot produce the right answer by
    // chance.
    AddTexture(material, aiTextureType_DIFFUSE, "layer1.png", 1);
    AddTexture(material, aiTextureType_DIFFUSE, "layer0.png", 0);
    // Row 2 has BASE_COLOR first and DIFFUSE as alternative. The material has no base colour, so
    // the result carries the DIFFUSE type.
    EXPECT_EQ(Describe(FetchTexture(material, kTextureRows[2])),
              std::to_string(aiTextureType_DIFFUSE) + ":layer0.png");
    // Other types never fill a row that does not name them.
    aiMaterial unrelated;
    AddTexture(unrelated, aiTextureType_LIGHTMAP, "light.png");
    for (const TextureRow& row : kTextureRows)
    {
        EXPECT_EQ(Describe(FetchTexture(unrelated, row)), "none");
    }
}

TEST(ReadMaterialProperties, DefaultsStayWhereTheMaterialHasNoValue)
{
    aiMaterial empty;
    const MaterialProperties properties = ReadMaterialProperties(empty, false);
    const MaterialProperties defaults;
    // Compares raw bytes, so the padding inside the record has to match too, not just the named
    // values.
    EXPECT_EQ(std::memcmp(&properties, &defaults, sizeof(MaterialProperties)), 0);
    // With no textures present, the flag argument alone decides TextureFlags, and no slot bit may
    // join it.
    EXPECT_EQ(ReadMaterialProperties(empty, true).TextureFlags, kInvertNormalY);
}

TEST(ReadMaterialProperties, ColoursAndValuesOfTheMaterial)
{
    aiMaterial material;
    // Ambient and specular are stored with four floats, diffuse and emissive with three, so both a
    // given alpha and a filled-in one are covered.
    const aiColor4D ambient(0.1f, 0.2f, 0.3f, 0.4f);
    const aiColor3D diffuse(0.5f, 0.25f, 0.125f);
    const aiColor4D specular(0.9f, 0.8f, 0.7f, 0.6f);
    const aiColor3D emissive(0.01f, 0.02f, 0.03f);
    const float shininess = 40.0f;
    const float opacity = 0.5f;
    const float refraction = 1.3f;
    const float reflectivity = 0.75f;
    const float bumpScaling = 2.5f;
    material.AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    material.AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material.AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material.AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    material.AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    material.AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    material.AddProperty(&refraction, 1, AI_MATKEY_REFRACTI);
    material.AddProperty(&reflectivity, 1, AI_MATKEY_REFLECTIVITY);
    material.AddProperty(&bumpScaling, 1, AI_MATKEY_BUMPSCALING);

    const MaterialProperties properties = ReadMaterialProperties(material, true);
    // Exact comparison works because the values are expected to arrive unchanged, without
    // arithmetic on the way.
    EXPECT_EQ(properties.Ambient.w, 0.4f);
    EXPECT_EQ(properties.Ambient.x, 0.1f);
    // A three-float colour is opaque.
    EXPECT_EQ(properties.Diffuse.x, 0.5f);
    EXPECT_EQ(properties.Diffuse.z, 0.125f);
    EXPECT_EQ(properties.Diffuse.w, 1.0f);
    EXPECT_EQ(properties.Specular.y, 0.8f);
    EXPECT_EQ(properties.Specular.w, 0.6f);
    EXPECT_EQ(properties.Emissive.z, 0.03f);
    EXPECT_EQ(properties.Emissive.w, 1.0f);
    EXPECT_EQ(properties.SpecularPower, 40.0f);
    EXPECT_EQ(properties.Opacity, 0.5f);
    EXPECT_EQ(properties.IndexOfRefraction, 1.3f);
    // The material has a single reflectivity number, which is spread over the four components.
    EXPECT_EQ(properties.Reflectance.x, 0.75f);
    EXPECT_EQ(properties.Reflectance.y, 0.75f);
    EXPECT_EQ(properties.Reflectance.z, 0.75f);
    EXPECT_EQ(properties.Reflectance.w, 0.75f);
    EXPECT_EQ(properties.BumpIntensity, 2.5f);
    EXPECT_EQ(properties.TextureFlags, kInvertNormalY);
}

TEST(ReadMaterialProperties, ValuesOfATextureAreNotTheMaterials)
{
    // A value stored for a texture (type and index other than 0) is not a material value.
    aiMaterial material;
    const float shininess = 7.0f;
    // The key is spelled out because AI_MATKEY_SHININESS fixes type and index at 0, while this
    // value has to sit under a texture type.
    material.AddProperty(&shininess, 1, "$mat.shininess", aiTextureType_DIFFUSE, 0);
    // 128 is the default, so the stored 7 was passed over.
    EXPECT_EQ(ReadMaterialProperties(material, false).SpecularPower, 128.0f);
}

TEST(HeightMapSlot, BelowTwentyFourBitsIsABumpMap)
{
    // 23 and 24 lie on either side of the limit: 23 bits still give a bump map, 24 already a
    // normal map.
    const struct
    {
        size_t bits;
        TextureType slot;
    } cases[] = {{8, TextureType::Bump},    {16, TextureType::Bump},   {23, TextureType::Bump},
                 {24, TextureType::Normal}, {32, TextureType::Normal}, {128, TextureType::Normal}};
    for (const auto& each : cases)
    {
        EXPECT_EQ(HeightMapSlot(each.bits), each.slot) << each.bits;
    }
}
} // namespace
