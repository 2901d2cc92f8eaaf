/*
 * Reads an assimp material into plain values and finds the texture file for a slot, without
 * needing a GPU device. The helpers write to their target only when the lookup succeeds, so
 * whatever the caller put there first is the fallback: a default colour, a default number or an
 * empty optional. Nothing here loads a texture.
 */
#include "render/model/MaterialImport.h"

namespace material_import
{
namespace
{
bool TryFetch(const aiMaterial& material, aiTextureType type, std::optional<FetchedTexture>& fetched)
{
    aiString name;
    if (type == aiTextureType_NONE || material.GetTextureCount(type) == 0 ||
        material.GetTexture(type, 0, &name) != AI_SUCCESS)
    {
        return false;
    }
    fetched = FetchedTexture{type, name.C_Str()};
    return true;
}

void ReadColor(const aiMaterial& material, const char* key, Vec4& target)
{
    aiColor4D color;
    if (material.Get(key, 0, 0, color) == AI_SUCCESS)
    {
        target = {color.r, color.g, color.b, color.a};
    }
}

void ReadFloat(const aiMaterial& material, const char* key, float& target)
{
    float value = 0.0f;
    if (material.Get(key, 0, 0, value) == AI_SUCCESS)
    {
        target = value;
    }
}
} // namespace

std::optional<FetchedTexture> FetchTexture(const aiMaterial& material, const TextureRow& row)
{
    std::optional<FetchedTexture> fetched;
    if (!TryFetch(material, row.first, fetched))
    {
        TryFetch(material, row.alternative, fetched);
    }
    return fetched;
}

MaterialProperties ReadMaterialProperties(const aiMaterial& material, bool invertNormalY)
{
    MaterialProperties properties;
    // Only the normal inversion is decided here; the bits for texture slots start clear.
    properties.TextureFlags = invertNormalY ? kInvertNormalY : 0;
    ReadColor(material, "$clr.ambient", properties.Ambient);
    ReadColor(material, "$clr.emissive", properties.Emissive);
    ReadColor(material, "$clr.diffuse", properties.Diffuse);
    ReadColor(material, "$clr.specular", properties.Specular);
    ReadFloat(material, "$mat.shininess", properties.SpecularPower);
    ReadFloat(material, "$mat.opacity", properties.Opacity);
    ReadFloat(material, "$mat.refracti", properties.IndexOfRefraction);
    // Starts from the default, so a material without the key writes the same value back. A stored
    // 0.3 fills all four components, w included.
    float reflectivity = properties.Reflectance.x;
    ReadFloat(material, "$mat.reflectivity", reflectivity);
    properties.Reflectance = {reflectivity, reflectivity, reflectivity, reflectivity};
    ReadFloat(material, "$mat.bumpscaling", properties.BumpIntensity);
    return properties;
}

TextureType HeightMapSlot(std::size_t bitsPerPixel)
{
    // For example, 8 or 16 bits choose Bump, while 24 or 32 choose Normal.
    return bitsPerPixel < 24 ? TextureType::Bump : TextureType::Normal;
}
} // namespace material_import
