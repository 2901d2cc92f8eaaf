/*
 * Checks the demo's OBJ models against what the engine does with them, one test instance per model
 * and test body. Each test imports its model from the run folder through the shared import helper,
 * then looks at mesh completeness, at the texture files the materials name, or at a round trip
 * through assimp's binary cache format. The cache test compares counts only, not vertex or
 * material contents.
 */
#include "AssetFiles.h"
#include "ModelImport.h"

#include <assimp/Exporter.hpp>
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace
{
class ModelFiles : public testing::TestWithParam<std::string>
{
protected:
    std::filesystem::path ModelPath() const { return assets::RunDir() / "data" / "models" / GetParam(); }
};

TEST_P(ModelFiles, ImportWithTheEnginesFlagsIntoTriangleMeshesWithFullVertices)
{
    // The importer owns the scene it returns, so it must stay alive as long as the scene pointer
    // is used.
    Assimp::Importer importer;
    const aiScene* scene = assets::ImportLikeTheEngine(importer, ModelPath());
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_GT(scene->mNumMeshes, 0u);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    {
        const aiMesh& mesh = *scene->mMeshes[i];
        SCOPED_TRACE(mesh.mName.C_Str());
        EXPECT_GT(mesh.mNumFaces, 0u);
        EXPECT_TRUE(mesh.HasNormals());
        EXPECT_TRUE(mesh.HasTextureCoords(0)) << "tangents and texturing need texture coordinates";
        EXPECT_TRUE(mesh.HasTangentsAndBitangents());
        unsigned notTriangles = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        {
            // The comparison adds 1 for a face left as a point, line or polygon, so a broken mesh
            // gives one failure with a total, not one per face.
            notTriangles += mesh.mFaces[f].mNumIndices != 3;
        }
        EXPECT_EQ(notTriangles, 0u) << "the import draws only faces of three indices";
        // The strict comparison matters: a box that was never computed has equal zero corners and
        // fails here.
        EXPECT_LT(mesh.mAABB.mMin.x, mesh.mAABB.mMax.x) << "bounding box from GenBoundingBoxes";
    }
}

TEST_P(ModelFiles, EveryMaterialTextureExistsWithAnExtensionTheLoaderKnows)
{
    Assimp::Importer importer;
    const aiScene* scene = assets::ImportLikeTheEngine(importer, ModelPath());
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // The texture loader compares extensions case-sensitively; anything else goes to the PNG codec.
    const std::set<std::string> known = {".dds", ".hdr", ".tga", ".png"};
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
    {
        for (const assets::MaterialTexture& texture :
             assets::MaterialTextures(*scene->mMaterials[i], ModelPath(), assets::RunDir()))
        {
            SCOPED_TRACE(texture.written);
            EXPECT_TRUE(std::filesystem::is_regular_file(texture.resolved))
                << "the loader throws \"File not found.\" for " << texture.resolved;
            EXPECT_EQ(known.count(texture.resolved.extension().string()), 1u);
        }
    }
}

// The engine caches each import in assimp's binary format and reads only that on later starts.
TEST_P(ModelFiles, SurviveTheBinaryCacheRoundTrip)
{
    Assimp::Importer importer;
    const aiScene* scene = assets::ImportLikeTheEngine(importer, ModelPath());
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // The process id and the model name keep test processes running in parallel from writing the
    // same cache file.
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() /
        ("skyvale_assets_" + std::to_string(getpid()) + "_" + GetParam() + ".assbin");
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, kModelCacheFormat, cache.string()), AI_SUCCESS)
        << exporter.GetErrorString();
    // A second importer is needed because reading another file with the first would free the scene
    // that the comparison below still uses.
    Assimp::Importer cacheReader;
    const aiScene* cached = cacheReader.ReadFile(cache.string(), kModelCacheReadFlags);
    // The cached scene is already in memory, so the file can go now, before an assertion can end
    // the test and leave it behind.
    std::filesystem::remove(cache);
    ASSERT_NE(cached, nullptr) << cacheReader.GetErrorString();
    ASSERT_EQ(cached->mNumMeshes, scene->mNumMeshes);
    ASSERT_EQ(cached->mNumMaterials, scene->mNumMaterials);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    {
        EXPECT_EQ(cached->mMeshes[i]->mNumVertices, scene->mMeshes[i]->mNumVertices);
        EXPECT_EQ(cached->mMeshes[i]->mNumFaces, scene->mMeshes[i]->mNumFaces);
    }
}

// The file list is gathered when the tests are registered, and ParamName supplies the suffix of
// each test name, which googletest requires to be unique and free of characters such as dots.
INSTANTIATE_TEST_SUITE_P(DemoContent, ModelFiles, testing::ValuesIn(assets::SourceFiles("models", ".obj")),
                         [](const testing::TestParamInfo<std::string>& info)
                         { return assets::ParamName(info.param); });
} // namespace
