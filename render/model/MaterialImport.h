#pragma once

#include "render/model/MaterialProperties.h"
#include "render/model/TextureType.h"

#include <assimp/material.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// The device-free half of building a material from an assimp material: its colours and values, and which
// texture file fills which slot.
namespace material_import
{
// One texture slot and where it comes from: the first assimp type that names a texture wins.
struct TextureRow
{
    aiTextureType first;
    aiTextureType alternative; // aiTextureType_NONE when the row has none
    TextureType slot;
    bool sRGB;
};

// In the order the slots are filled. Colour textures are read as sRGB; data textures as they are.
inline constexpr std::array<TextureRow, 9> kTextureRows = {{
    {aiTextureType_AMBIENT_OCCLUSION, aiTextureType_AMBIENT, TextureType::Ambient, true},
    {aiTextureType_EMISSIVE, aiTextureType_NONE, TextureType::Emissive, true},
    {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE, TextureType::Diffuse, true},
    {aiTextureType_SPECULAR, aiTextureType_NONE, TextureType::Specular, true},
    {aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_SHININESS, TextureType::SpecularPower, false},
    {aiTextureType_OPACITY, aiTextureType_NONE, TextureType::Opacity, false},
    // A height map's slot depends on what it holds; see HeightMapSlot.
    {aiTextureType_NORMALS, aiTextureType_HEIGHT, TextureType::Normal, false},
    {aiTextureType_DISPLACEMENT, aiTextureType_NONE, TextureType::Displacement, false},
    {aiTextureType_METALNESS, aiTextureType_REFLECTION, TextureType::Metalness, false},
}};

struct FetchedTexture
{
    aiTextureType type; // the assimp type the name came from
    std::string name;   // as stored in the model
};

// Texture 0 of the row's first type, else of its alternative. A type counts only when it has textures and
// the name of its first one can be fetched.
std::optional<FetchedTexture> FetchTexture(const aiMaterial& material, const TextureRow& row);

// Defaults, overridden by every value the material holds; InvertNormalY set or clear as asked.
MaterialProperties ReadMaterialProperties(const aiMaterial& material, bool invertNormalY);

// A grey height map is a bump map; one with colour channels already holds normals.
TextureType HeightMapSlot(std::size_t bitsPerPixel);
} // namespace material_import
