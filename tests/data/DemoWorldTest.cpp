/*
 * Checks that the demo's main world is neither too heavy nor too poor: its triangle total must lie
 * between two bounds, and its actors together must use each renderer feature the test lists. The
 * world file is loaded and each distinct model imported once for the whole suite, and the tests
 * then combine those shared facts with the flags and components of every placed actor.
 */
#include "AssetFiles.h"
#include "ImageFileChecks.h"
#include "ModelImport.h"
#include "WorldFile.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// What the import makes of one model, as far as the demo's coverage is concerned.
struct ModelFacts
{
    // Stays false when the import fails; the other facts then keep their empty defaults.
    bool imported = false;
    std::size_t triangles = 0;
    unsigned meshes = 0;
    bool transparentMaterial = false;     // Opacity below 1: drawn only into the shadow map
    bool normalMap = false;               // a normals texture, or a height texture of 24 bits or more
    std::set<std::string> textureFormats; // "R8G8B8A8 mips", "BC1 mips", "R8G8B8A8 single", "TGA24", ...
};

// Reduces a format to what the coverage list asks about. A BC1 file with 9 levels becomes "BC1
// mips" and one with a single level "BC1 single"; "TGA8", "TGA24" and "TGA32" all become "TGA";
// other names stay as they are.
std::string FormatKey(const assets::ImageFileInfo& info)
{
    if (info.format == "R8G8B8A8" || info.format.rfind("BC", 0) == 0)
    {
        return info.format + (info.mipLevels > 1 ? " mips" : " single");
    }
    return info.format.rfind("TGA", 0) == 0 ? "TGA" : info.format;
}

// Gathers the facts over all materials of the model, whether or not a mesh uses them.
ModelFacts Inspect(const std::filesystem::path& model)
{
    ModelFacts facts;
    // Assimp's importer owns the scene it reads, so it must live as long as the scene is used. The
    // returned facts hold only copied values.
    Assimp::Importer importer;
    const aiScene* scene = assets::ImportLikeTheEngine(importer, model);
    if (scene == nullptr)
    {
        return facts;
    }
    facts.imported = true;
    facts.triangles = assets::TriangleCount(*scene);
    facts.meshes = scene->mNumMeshes;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
    {
        const aiMaterial& material = *scene->mMaterials[i];
        float opacity = 1.0f;
        // A material without an opacity entry makes Get fail and counts as opaque. One transparent
        // material is enough to mark the model.
        facts.transparentMaterial |= material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1.0f;
        for (const assets::MaterialTexture& texture :
             assets::MaterialTextures(material, model, assets::RunDir()))
        {
            const assets::ImageFileInfo info = assets::InspectImageFile(
                assets::ReadBytes(texture.resolved), texture.resolved.extension().string());
            if (!info.error.empty())
            {
                // A texture that cannot be read counts neither as a covered format nor as a normal
                // map.
                continue;
            }
            facts.textureFormats.insert(FormatKey(info));
            // A height texture of 8-bit grey does not count, one of 24-bit colour does.
            // Block-compressed height textures do not count either, since their bitsPerPixel is 4
            // or 8.
            facts.normalMap |= texture.type == aiTextureType_NORMALS ||
                               (texture.type == aiTextureType_HEIGHT && info.bitsPerPixel >= 24);
        }
    }
    return facts;
}

// Both pointers are shared by all tests of the suite, so a test must only read through them.
// Whether the world loaded is not checked during set-up, which is why each test starts by
// asserting that its error is empty.
class DemoWorld : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = new assets::WorldFile(
            assets::LoadWorldFile(assets::RunDir() / "main_menu.xml", true, assets::RunDir()));
        facts = new std::map<std::string, ModelFacts>();
        for (const assets::PlacedActor& actor : world->placed)
        {
            const std::string mesh = actor.Component("MeshComponent").child("Mesh").text().get();
            // Many actors can share one mesh, and importing is the slow step, so a path already in
            // the map is not imported again.
            if (!mesh.empty() && facts->count(mesh) == 0)
            {
                (*facts)[mesh] = Inspect(assets::RunDir() / mesh);
            }
        }
    }

    static void TearDownTestSuite()
    {
        delete world;
        delete facts;
    }

    // Returns null for an actor without a mesh: its path reads as an empty string, which is never
    // a key because the set-up skips it. The pointer stays valid until the suite is torn down.
    static const ModelFacts* Model(const assets::PlacedActor& actor)
    {
        const auto found = facts->find(actor.Component("MeshComponent").child("Mesh").text().get());
        return found == facts->end() ? nullptr : &found->second;
    }

    static bool Flag(const assets::PlacedActor& actor, const char* flag)
    {
        // A missing child reads as false.
        return actor.Component("MeshComponent").child(flag).text().as_bool();
    }

    static std::string LightType(const assets::PlacedActor& actor)
    {
        return actor.Component("LightComponent").child("Light").attribute("type").value();
    }

    static assets::WorldFile* world;
    static std::map<std::string, ModelFacts>* facts;
};

assets::WorldFile* DemoWorld::world = nullptr;
std::map<std::string, ModelFacts>* DemoWorld::facts = nullptr;

TEST_F(DemoWorld, StaysWellUnderTwoHundredThousandTriangles)
{
    ASSERT_EQ(world->error, "");
    std::size_t total = 0;
    for (const assets::PlacedActor& actor : world->placed)
    {
        if (const ModelFacts* model = Model(actor))
        {
            ASSERT_TRUE(model->imported) << actor.name;
            // Triangles count once for each placement, not once for each model: 20 actors sharing
            // a model of 500 triangles add 10000.
            total += model->triangles;
        }
    }
    EXPECT_GT(total, 10000u) << "the scene lost most of its geometry";
    EXPECT_LT(total, 200000u);
}

TEST_F(DemoWorld, ExercisesEveryFeatureOfTheRenderer)
{
    ASSERT_EQ(world->error, "");
    // The sets hold distinct mesh paths, so ten trees from one file count as a single instanced
    // model. The flags are raised by any one actor and never lowered again.
    std::set<std::string> instancedModels, plainModels, lightTypes, textureFormats;
    bool instancedTwoParts = false, uprightOnPlanet = false, transparentShadowCaster = false;
    bool invertedNormalMap = false, sunWithShadows = false;
    for (const assets::PlacedActor& actor : world->placed)
    {
        if (actor.Has("LightComponent"))
        {
            lightTypes.insert(LightType(actor));
            // Both components must be on the same actor; a sun and a shadow camera on separate
            // actors do not satisfy this.
            sunWithShadows |= LightType(actor) == "DirectionalLight" && actor.Has("ShadowCameraComponent");
        }
        const ModelFacts* model = Model(actor);
        // Lights are handled above this point because an actor may have a light and no mesh.
        if (model == nullptr)
        {
            continue;
        }
        textureFormats.insert(model->textureFormats.begin(), model->textureFormats.end());
        const std::string mesh = actor.Component("MeshComponent").child("Mesh").text().get();
        if (Flag(actor, "IsInstanced"))
        {
            instancedModels.insert(mesh);
            instancedTwoParts |= model->meshes >= 2;
            uprightOnPlanet |=
                std::string(actor.Component("OrientationRelationComponent").child("RelateTo").text().get()) ==
                "planet";
        }
        else
        {
            plainModels.insert(mesh);
            // On a plain mesh the main pass skips the transparent material and the shadow pass
            // draws it: the glass shows only as shadow.
            transparentShadowCaster |= model->transparentMaterial;
        }
        invertedNormalMap |= Flag(actor, "IsInvYNormalTexture") && model->normalMap;
    }
    EXPECT_GE(instancedModels.size(), 2u) << "instanced trees and rocks";
    EXPECT_TRUE(instancedTwoParts) << "an instanced model made of two meshes (trunk and crown)";
    EXPECT_TRUE(uprightOnPlanet) << "instanced actors stand upright on the planet";
    EXPECT_GE(plainModels.size(), 3u) << "the planet, the moon and buildings are drawn one by one";
    EXPECT_TRUE(transparentShadowCaster) << "a non-instanced model with an Opacity below 1";
    EXPECT_TRUE(invertedNormalMap) << "IsInvYNormalTexture on a model with a normal map";
    EXPECT_TRUE(sunWithShadows) << "a directional light with the shadow camera";
    // The sets must be equal, so a light with any other type text fails the test just as a missing
    // type does.
    EXPECT_EQ(lightTypes, (std::set<std::string>{"DirectionalLight", "PointLight", "SpotLight"}));
    for (const char* format : {"R8G8B8A8 mips", "R8G8B8A8 single", "PNG8", "TGA", "RGBE"})
    {
        EXPECT_EQ(textureFormats.count(format), 1u) << format;
    }
    // Either compressed format will do, but it must come with mip levels.
    EXPECT_TRUE(textureFormats.count("BC1 mips") + textureFormats.count("BC3 mips") > 0)
        << "a block-compressed DDS";
    const assets::PlacedActor* camera = world->Find("camera1");
    ASSERT_NE(camera, nullptr) << "the frame animates the actor named camera1";
    EXPECT_TRUE(camera->Has("CameraComponent"));
}
} // namespace
