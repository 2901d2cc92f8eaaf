/*
 * Loads a model through assimp and turns its scene into nodes, meshes and materials. ImportModel
 * tries the cache first and falls back to the source model, writing a new cache after a source
 * read. Either way the aiScene belongs to an importer that is local to ImportModel, so
 * SceneBuilder must finish before the function returns. The builder makes materials, then meshes,
 * then the node tree, and records uploads into the caller's command list. A source without a scene
 * yields null, a texture that fails to load only a message on stderr.
 */
#include "render/model/ImportModel.h"

#include "d3d12/CommandList.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/Texture.h"
#include "d3d12/VertexBuffer.h"
#include "platform/win32/WideText.h"
#include "render/model/Material.h"
#include "render/model/MaterialImport.h"
#include "render/model/MaterialLibraryCheck.h"
#include "render/model/Mesh.h"
#include "render/model/MeshGeometry.h"
#include "render/model/ModelCacheCheck.h"
#include "render/model/ModelImportSettings.h"
#include "render/model/ModelPaths.h"
#include "scene/MeshNode.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Opens at the end so that tellg gives the size. An empty file returns an empty vector, not
// nullopt, which lets ReadCache word the two cases apart.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size < 0)
    {
        return std::nullopt;
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    // A short read sets the fail state, so a file that shrinks from 100 bytes to 90 in between
    // gives nullopt and not 10 zero bytes at the end.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    {
        return std::nullopt;
    }
    return bytes;
}

// The cache's scene, or nullptr with the reason when the cache fails its check or assimp cannot read it.
// Checked before assimp sees it, and read from the same bytes, so what was checked is what is read.
const aiScene* ReadCache(Assimp::Importer& importer, const std::filesystem::path& cache, std::string& reason)
{
    const std::optional<std::vector<std::byte>> bytes = ReadWholeFile(cache);
    if (!bytes || bytes->empty())
    {
        reason = bytes ? "the file is empty" : "the file cannot be read";
        return nullptr;
    }
    if (std::optional<std::string> fault = FindModelCacheFault(*bytes))
    {
        reason = std::move(*fault);
        return nullptr;
    }
    // The scene stays owned by the caller's importer. Bytes in memory carry no file name, so the
    // extension is passed as the format hint.
    const aiScene* scene =
        importer.ReadFileFromMemory(bytes->data(), bytes->size(), kModelCacheReadFlags, kModelCacheExtension);
    if (!scene || !scene->mRootNode)
    {
        const std::string said = importer.GetErrorString();
        reason = said.empty() ? "assimp finds no scene in it" : "assimp: " + said;
        return nullptr;
    }
    return scene;
}

// Why a source model gave no scene, in words that do not repeat the model's name (the caller says it).
std::string DescribeSourceFailure(const std::filesystem::path& model, const std::optional<std::string>& fault,
                                  const Assimp::Importer& importer)
{
    // Order decides the wording: a reported fault wins, then a path that is no regular file, and
    // assimp's own text is used last.
    if (fault)
    {
        return *fault;
    }
    if (!ModelPaths::IsRegularFile(model))
    {
        // With an error_code, exists does not throw on a file-system error but returns false,
        // which is then worded as no such file.
        std::error_code error;
        return std::filesystem::exists(model, error) ? "it is not a file" : "there is no such file";
    }
    const std::string said = importer.GetErrorString();
    return said.empty() ? "assimp finds no scene in it" : "assimp: " + said;
}

// Builds one scene per object: Build appends to materials and meshes without clearing them, so
// after a second call the scene's indices would no longer match. It keeps references to the
// command list and paths, which must outlive it.
class SceneBuilder
{
public:
    SceneBuilder(CommandList& commandList, const ModelPaths& paths, bool invertNormalY)
        : commandList(commandList), paths(paths), invertNormalY(invertNormalY)
    {
    }

    std::shared_ptr<SceneNode> Build(const aiScene& scene)
    {
        for (unsigned i = 0; i < scene.mNumMaterials; ++i)
        {
            // One entry per source material, none skipped, so that mMaterialIndex 2 finds
            // materials[2]; meshes with the same index are handed the same Material object.
            materials.push_back(BuildMaterial(*scene.mMaterials[i]));
        }
        for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        {
            const aiMesh& source = *scene.mMeshes[i];
            std::shared_ptr<Mesh> mesh = BuildMesh(source);
            // Only a damaged cache names a material the scene lacks; the mesh then draws with the defaults.
            mesh->SetMaterial(source.mMaterialIndex < materials.size()
                                  ? materials[source.mMaterialIndex]
                                  : std::make_shared<Material>(material_import::ReadMaterialProperties(
                                        aiMaterial(), invertNormalY)));
            meshes.push_back(std::move(mesh));
        }
        return BuildNodeTree(*scene.mRootNode, nullptr);
    }

private:
    std::shared_ptr<Mesh> BuildMesh(const aiMesh& source)
    {
        auto mesh = std::make_shared<Mesh>();
        if (source.mName.length != 0)
        {
            mesh->SetName(source.mName.C_Str());
        }
        const MeshGeometry geometry = MeshGeometry::FromAssimp(source);
        // geometry ends with this method, so the copy calls must have taken its bytes by the time
        // they return.
        mesh->SetVertexBuffer(0, commandList.CopyVertexBuffer(geometry.vertices.size(), sizeof(MeshVertex),
                                                              geometry.vertices.data()));
        if (!geometry.indices.empty())
        {
            // The format states 4 bytes per index, so the elements of geometry.indices must be 32
            // bits wide. Without indices the mesh gets no index buffer.
            mesh->SetIndexBuffer(commandList.CopyIndexBuffer(geometry.indices.size(), DXGI_FORMAT_R32_UINT,
                                                             geometry.indices.data()));
        }
        mesh->SetBoundingBox(geometry.boundingBox);
        return mesh;
    }

    std::shared_ptr<Material> BuildMaterial(const aiMaterial& source)
    {
        auto material =
            std::make_shared<Material>(material_import::ReadMaterialProperties(source, invertNormalY));
        aiString name;
        if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length != 0)
        {
            material->SetName(name.C_Str());
        }
        for (const material_import::TextureRow& row : material_import::kTextureRows)
        {
            const std::optional<material_import::FetchedTexture> fetched =
                material_import::FetchTexture(source, row);
            if (!fetched)
            {
                continue;
            }
            std::shared_ptr<Texture> texture = LoadTexture(fetched->name, row.sRGB);
            // Outside the height type the slot comes from the table row. A null texture may be
            // passed on, and SetTexture then clears the slot's flag bit.
            if (fetched->type != aiTextureType_HEIGHT)
            {
                material->SetTexture(row.slot, std::move(texture));
            }
            else if (texture)
            {
                // The slot of a height map depends on its bits per pixel, known only once it is
                // loaded. It is computed before the call because arguments have no fixed order and
                // the move could empty texture first.
                const TextureType slot = material_import::HeightMapSlot(texture->BitsPerPixel());
                material->SetTexture(slot, std::move(texture));
            }
        }
        return material;
    }

    // Empty when the file the model names does not exist or cannot be read as a texture; the slot is then
    // left clear. A broken texture is content like a missing one: the model still shows, without it.
    std::shared_ptr<Texture> LoadTexture(const std::string& storedName, bool sRGB)
    {
        const std::filesystem::path file =
            ModelPaths::ResolveTexturePath(paths.GetTextureDirectory(), storedName);
        // This test stands outside the try block, so whatever it throws leaves the import instead
        // of becoming a missing texture.
        if (!ModelPaths::IsRegularFile(file))
        {
            std::cerr << "ImportModel: the texture \"" << file.string() << "\" named by the model \""
                      << paths.GetModel().string() << "\" is not a file; the material goes without it\n";
            return nullptr;
        }
        try
        {
            return commandList.LoadTextureFromFile(WideFromNarrow(file.string()), sRGB);
        }
        catch (const std::exception& error)
        {
            std::cerr << "ImportModel: the texture \"" << file.string() << "\" cannot be read ("
                      << error.what() << "); the material goes without it\n";
            return nullptr;
        }
    }

    std::shared_ptr<SceneNode> BuildNodeTree(const aiNode& source, const std::shared_ptr<SceneNode>& parent)
    {
        Mat4 toWorld = Mat4::Identity();
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                toWorld(row, col) = source.mTransformation[row][col];
            }
        }
        auto node = std::make_shared<MeshNode>(paths.GetNodeNamePrefix() + source.mName.C_Str(), toWorld);
        node->SetParent(parent);
        for (unsigned i = 0; i < source.mNumMeshes; ++i)
        {
            // As with materials, only a damaged cache names a mesh the scene lacks.
            if (source.mMeshes[i] < meshes.size())
            {
                // Nodes that name the same mesh index share one Mesh, so its buffers are uploaded
                // once.
                node->AddMesh(meshes[source.mMeshes[i]]);
            }
        }
        for (unsigned i = 0; i < source.mNumChildren; ++i)
        {
            node->AddChild(BuildNodeTree(*source.mChildren[i], node));
        }
        return node;
    }

    CommandList& commandList;
    const ModelPaths& paths;
    const bool invertNormalY;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Mesh>> meshes;
};
} // namespace

std::shared_ptr<SceneNode> ImportModel(CommandList& commandList, const std::wstring& modelPath,
                                       bool invertNormalY, std::string* failure)
{
    const ModelPaths paths(modelPath);
    // The cache's importer lives as long as the scene it read; the source gets an importer of its own.
    Assimp::Importer cacheImporter;
    const aiScene* scene = nullptr;
    if (paths.IsCacheUsable())
    {
        std::string reason;
        scene = ReadCache(cacheImporter, paths.GetCache(), reason);
        if (!scene)
        {
            // The cache is only derived data: the model is read as if there were none, and the cache written
            // again from it.
            std::cerr << "ImportModel: the model cache \"" << paths.GetCache().string() << "\" is refused ("
                      << reason << "); the model is read from \"" << paths.GetModel().string() << "\"\n";
        }
    }
    Assimp::Importer sourceImporter;
    if (!scene)
    {
        std::optional<std::string> fault;
        std::vector<std::string> unopened;
        scene = ReadSourceModel(sourceImporter, paths.GetModel(), &fault, &unopened);
        // Reported before the scene is tested, so the unopened libraries are named even when the
        // read fails.
        for (const std::string& library : unopened)
        {
            std::cerr << "ImportModel: the material library \"" << library << "\" of the model \""
                      << paths.GetModel().string() << "\" cannot be opened; the model goes on without it\n";
        }
        // A scene without a root node counts as a failure because Build dereferences mRootNode.
        if (!scene || !scene->mRootNode)
        {
            if (failure)
            {
                *failure = DescribeSourceFailure(paths.GetModel(), fault, sourceImporter);
            }
            return nullptr;
        }
        // A failed write only means the next import processes the model again.
        Assimp::Exporter exporter;
        // Reached only after a source read, so an accepted cache is not rewritten.
        exporter.Export(scene, kModelCacheFormat, paths.GetCache().string());
    }
    // Both importers are still in scope here, which keeps the scene valid whichever of them read
    // it.
    return SceneBuilder(commandList, paths, invertNormalY).Build(*scene);
}
