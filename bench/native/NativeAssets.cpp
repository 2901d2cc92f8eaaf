/*
 * Loads model geometry and texture images from disk into CPU memory. ReadMesh goes through
 * SceneOf, which reads a model on its first use and keeps its importer, so further meshes of that
 * model need no file access. ReadTexture keeps no state and reads the file on each call.
 */
#include "NativeAssets.h"

#include "image/CodecReader.h"
#include "image/DdsReader.h"
#include "image/FormatUtil.h"
#include "image/HdrReader.h"
#include "image/TgaReader.h"
#include "platform/win32/WideText.h"
#include "render/model/ModelImportSettings.h"
#include "render/model/ModelPaths.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <stdexcept>

// Defined here, where Assimp::Importer is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
NativeAssets::NativeAssets() = default;
NativeAssets::~NativeAssets() = default;

// The importer owns the scene it read, so the returned reference stays valid as long as this
// object keeps the importer in its map.
const aiScene& NativeAssets::SceneOf(const std::string& model)
{
    auto found = importers.find(model);
    if (found == importers.end())
    {
        auto importer = std::make_unique<Assimp::Importer>();
        const ModelPaths paths(WideFromNarrow(model));
        const aiScene* scene = nullptr;
        // The cache is read with its own flags; only the source model needs the importer
        // configured and the full import flags.
        if (paths.IsCacheUsable())
        {
            scene = importer->ReadFile(paths.GetCache().string(), kModelCacheReadFlags);
        }
        else
        {
            ConfigureModelImporter(*importer);
            scene = importer->ReadFile(paths.GetModel().string(), kModelImportFlags);
        }
        // Throws before the importer is stored, so a failed model is read again on the next
        // request.
        if (!scene || !scene->mRootNode)
            throw std::runtime_error("cannot read the model " + model);
        found = importers.emplace(model, std::move(importer)).first;
    }
    return *found->second->GetScene();
}

MeshGeometry NativeAssets::ReadMesh(const MeshSource& source)
{
    const aiScene& scene = SceneOf(source.model);
    const aiNode* node = scene.mRootNode->FindNode(source.node.c_str());
    // The slot indexes the node's list, whose entry indexes the scene's meshes, so both steps are
    // checked before use.
    if (!node || source.slot >= node->mNumMeshes || node->mMeshes[source.slot] >= scene.mNumMeshes)
        throw std::runtime_error("no mesh " + std::to_string(source.slot) + " in the node \"" + source.node +
                                 "\" of " + source.model);
    return MeshGeometry::FromAssimp(*scene.mMeshes[node->mMeshes[source.slot]]);
}

void NativeAssets::ReadTexture(const TextureSource& source, TexMetadata& metadata, ScratchImage& image)
{
    const std::wstring file = WideFromNarrow(source.file);
    const std::string extension = std::filesystem::path(source.file).extension().string();
    HRESULT result = S_OK;
    // The readers and flags our texture loader picks by extension.
    if (extension == ".dds")
        result = LoadFromDDSFile(file.c_str(), DDS_FLAGS_FORCE_RGB, &metadata, image);
    else if (extension == ".hdr")
        result = LoadFromHDRFile(file.c_str(), &metadata, image);
    else if (extension == ".tga")
        result = LoadFromTGAFile(file.c_str(), TGA_FLAGS_NONE, &metadata, image);
    else
        result = LoadFromWICFile(file.c_str(), WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB, &metadata, image);
    if (FAILED(result))
        throw std::runtime_error("cannot read the texture " + source.file);
    // Changes only the format reported in metadata; the pixels are not converted.
    if (source.sRGB)
        metadata.format = MakeSRGB(metadata.format);
}
