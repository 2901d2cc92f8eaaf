#include "ModelImport.h"

#include <assimp/material.h>

namespace assets
{
const aiScene* ImportLikeTheEngine(Assimp::Importer& importer, const std::filesystem::path& model)
{
    ConfigureModelImporter(importer);
    return importer.ReadFile(model.string(), kModelImportFlags);
}

std::vector<MaterialTexture> MaterialTextures(const aiMaterial& material, const std::filesystem::path& model,
                                              const std::filesystem::path& runDir)
{
    // Ambient occlusion, ambient, emissive, base colour, diffuse, specular, roughness, shininess,
    // opacity, normals, height, displacement, metalness, reflection.
    static const aiTextureType kTypes[] = {
        aiTextureType_AMBIENT_OCCLUSION, aiTextureType_AMBIENT,   aiTextureType_EMISSIVE,
        aiTextureType_BASE_COLOR,        aiTextureType_DIFFUSE,   aiTextureType_SPECULAR,
        aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_SHININESS, aiTextureType_OPACITY,
        aiTextureType_NORMALS,           aiTextureType_HEIGHT,    aiTextureType_DISPLACEMENT,
        aiTextureType_METALNESS,         aiTextureType_REFLECTION};
    std::vector<MaterialTexture> textures;
    for (const aiTextureType type : kTypes)
    {
        aiString path;
        if (material.GetTextureCount(type) == 0 || material.GetTexture(type, 0, &path) != AI_SUCCESS)
        {
            continue;
        }
        const std::filesystem::path written = path.C_Str();
        // The name as written wins when it names a file from the run folder; else it is taken
        // relative to the model's folder.
        const std::filesystem::path direct = runDir / written;
        const std::filesystem::path resolved =
            std::filesystem::is_regular_file(direct) ? direct : model.parent_path() / written;
        textures.push_back({type, path.C_Str(), resolved.lexically_normal()});
    }
    return textures;
}

std::size_t TriangleCount(const aiScene& scene)
{
    std::size_t triangles = 0;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
    {
        triangles += scene.mMeshes[i]->mNumFaces;
    }
    return triangles;
}
} // namespace assets
