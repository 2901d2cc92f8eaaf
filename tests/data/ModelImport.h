#pragma once

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "render/model/ModelImportSettings.h"

#include <filesystem>
#include <string>
#include <vector>

// Model import as the engine does it on a first start: the same importer properties and
// post-processing flags, and the same lookup of the textures a material names.
namespace assets
{
const aiScene* ImportLikeTheEngine(Assimp::Importer& importer, const std::filesystem::path& model);

struct MaterialTexture
{
    aiTextureType type;
    std::string written;            // as the model names it
    std::filesystem::path resolved; // where the engine looks for it
};

// Texture 0 of every assimp type the material import asks for, resolved as the engine resolves it
// from its current directory, the run folder.
std::vector<MaterialTexture> MaterialTextures(const aiMaterial& material, const std::filesystem::path& model,
                                              const std::filesystem::path& runDir);

std::size_t TriangleCount(const aiScene& scene);
} // namespace assets
