/*
 * Keeps a material's properties and textures in step: SetTexture raises the type's TextureFlags
 * bit for a texture and clears it for null.
 */
#include "render/model/Material.h"

#include <utility>

Material::Material(const MaterialProperties& properties)
    : properties(std::make_unique<MaterialProperties>(properties))
{
}

void Material::SetTexture(TextureType type, std::shared_ptr<Texture> texture)
{
    if (texture)
    {
        properties->TextureFlags |= TextureFlagBit(type);
    }
    else
    {
        properties->TextureFlags &= ~TextureFlagBit(type);
    }
    // Null is stored too, and GetTexture returns it like a missing entry.
    textures[type] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(TextureType type) const
{
    const auto found = textures.find(type);
    return found == textures.end() ? nullptr : found->second;
}
