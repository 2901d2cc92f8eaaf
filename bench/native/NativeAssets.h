#pragma once

#include "FrameDescription.h"

#include "image/ScratchImage.h"
#include "render/model/MeshGeometry.h"

#include <map>
#include <memory>
#include <string>

namespace Assimp
{
class Importer;
}
struct aiScene;

// Reads meshes and textures the way our import does, with the same importer settings and image readers,
// but keeps them on the CPU for the native renderer to upload.
class NativeAssets
{
public:
    NativeAssets();
    ~NativeAssets();
    NativeAssets(const NativeAssets&) = delete;
    NativeAssets& operator=(const NativeAssets&) = delete;

    // The geometry of the source's mesh: the model's cache when it is usable, else the model processed with
    // the import's flags. Throws std::runtime_error when the model, the node or the mesh is missing.
    MeshGeometry ReadMesh(const MeshSource& source);

    // The file's images with its format made sRGB when asked. Throws std::runtime_error on a read failure.
    static void ReadTexture(const TextureSource& source, TexMetadata& metadata, ScratchImage& image);

private:
    const aiScene& SceneOf(const std::string& model);

    std::map<std::string, std::unique_ptr<Assimp::Importer>> importers;
};
