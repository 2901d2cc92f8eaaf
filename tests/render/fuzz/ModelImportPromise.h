#pragma once

// What the model import promises on any input: assimp reads it with the program's flags and properties,
// then the mesh and material building the import does around assimp's result runs on whatever assimp
// returned. Checked after each fuzzed read and on each kept input the unit tests replay. A kept input is
// an OBJ text, read from a file as the program reads models: it is written to a scratch folder of this
// process as the model and, under the name "$$$___magic___$$$.mtl", as its material library, so that an
// "mtllib $$$___magic___$$$.mtl" line in it reads the same text as its library and one input holds both.
// The libraries are read through the program's material-library guard.

#include "render/model/MaterialImport.h"
#include "render/model/MaterialLibraryCheck.h"
#include "render/model/MeshGeometry.h"
#include "render/model/ModelPaths.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

// The promise a read broke, in words, or nullptr when it kept it: a refused model says why; an accepted
// one gives every mesh whole triangles over its own vertices and a box of no negative size, and every
// material its properties and texture files without an exception escaping.
inline const char* BrokenModelImportPromise(const uint8_t* data, std::size_t size,
                                            const std::filesystem::path& textureDirectory)
{
    // One importer for every read, as constructing one costs far more than a small read; each read
    // replaces the previous scene.
    static Assimp::Importer importer;
    // One scratch folder per process, so that parallel fuzzing jobs do not share it; gone at exit.
    static const struct ScratchFolder
    {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("skyvale_fuzz_model_" + std::to_string(getpid()));
        ScratchFolder() { std::filesystem::create_directories(path); }
        ~ScratchFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    const std::filesystem::path model = folder.path / "model.obj";
    for (const std::filesystem::path& file : {model, folder.path / "$$$___magic___$$$.mtl"})
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::optional<std::string> fault;
    const aiScene* scene = ReadSourceModel(importer, model, &fault);
    if (scene == nullptr)
    {
        return importer.GetErrorString()[0] == '\0' && !fault ? "a refused model gave no reason" : nullptr;
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    {
        const aiMesh& mesh = *scene->mMeshes[i];
        const MeshGeometry geometry = MeshGeometry::FromAssimp(mesh);
        if (geometry.vertices.size() != mesh.mNumVertices || geometry.indices.size() % 3 != 0)
        {
            return "a mesh's geometry does not match the mesh";
        }
        for (const uint32_t index : geometry.indices)
        {
            if (index >= geometry.vertices.size())
            {
                return "a mesh's triangle names a vertex it does not have";
            }
        }
        const Vec3& extents = geometry.boundingBox.Extents;
        if (extents.x < 0.0f || extents.y < 0.0f || extents.z < 0.0f)
        {
            return "a mesh's box has a negative size";
        }
    }
    try
    {
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        {
            const aiMaterial& material = *scene->mMaterials[i];
            const MaterialProperties properties =
                material_import::ReadMaterialProperties(material, i % 2 == 0);
            (void)properties;
            for (const material_import::TextureRow& row : material_import::kTextureRows)
            {
                const std::optional<material_import::FetchedTexture> fetched =
                    material_import::FetchTexture(material, row);
                if (fetched && fetched->type != row.first && fetched->type != row.alternative)
                {
                    return "a texture came from a type its slot does not read";
                }
                if (fetched)
                {
                    ModelPaths::IsRegularFile(
                        ModelPaths::ResolveTexturePath(textureDirectory, fetched->name));
                }
            }
        }
    }
    catch (const std::exception&)
    {
        return "building a material threw";
    }
    return nullptr;
}

// For the fuzzer: stops at the first broken promise, saying which.
inline void AbortOnBrokenModelImportPromise(const uint8_t* data, std::size_t size,
                                            const std::filesystem::path& textureDirectory)
{
    if (const char* broken = BrokenModelImportPromise(data, size, textureDirectory))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}
