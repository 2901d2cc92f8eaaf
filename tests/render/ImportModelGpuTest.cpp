/*
 * Imports models from files into GPU meshes and checks the result by reading buffers and textures
 * back. Source models are small OBJ files with generated textures; scenes that no source would
 * yield are built by hand in assimp's structures and exported as a cache next to the model. The
 * import chooses between model and cache by their file times, so the tests set those times
 * explicitly before importing. Each test works in a folder of its own, and the fixture's Import
 * runs the recorded copy commands to completion before anything is read back.
 */
#include "tests/d3d12/FrameworkGpuTest.h"

#include "d3d12/IndexBuffer.h"
#include "d3d12/VertexBuffer.h"
#include "platform/win32/WideText.h"
#include "render/model/ImportModel.h"
#include "render/model/ModelCacheCheck.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"
#include "render/model/MeshVertex.h"
#include "render/model/ModelImportSettings.h"
#include "scene/MeshNode.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Pixels = std::vector<uint8_t>;

// An uncompressed TGA of one colour, stored top row first: 8-bit grey, 24-bit or 32-bit colour.
std::string MakeTga(uint32_t size, uint8_t bits, const Pixels& pixel)
{
    // The TGA header is 18 bytes: image type 3 is grey and 2 is true colour. Only the low bytes of
    // width and height are written, so size must stay below 256. The descriptor 0x20 says top row
    // first, and 0x28 adds 8 alpha bits. A 4 × 4 file of 32 bits is 18 + 64 = 82 bytes.
    std::string out(18, '\0');
    out[2] = bits == 8 ? 3 : 2;
    out[12] = static_cast<char>(size);
    out[14] = static_cast<char>(size);
    out[16] = static_cast<char>(bits);
    out[17] = bits == 32 ? 0x28 : 0x20;
    for (uint32_t i = 0; i < size * size; ++i)
    {
        if (bits == 8)
        {
            out.push_back(static_cast<char>(pixel[0]));
            continue;
        }
        // Stored blue, green, red, then alpha.
        out.push_back(static_cast<char>(pixel[2]));
        out.push_back(static_cast<char>(pixel[1]));
        out.push_back(static_cast<char>(pixel[0]));
        if (bits == 32)
        {
            out.push_back(static_cast<char>(pixel[3]));
        }
    }
    return out;
}

// The plate: a quad at z = 3 with normals and texture coordinates, and three single triangles, each with its
// own material.
const char* const kSceneObj = R"(mtllib scene.mtl
o Plate
v 0 0 3
v 2 0 3
v 2 1 3
v 0 1 3
vn 0 0 1
vt 0 0
vt 1 0
vt 1 0.75
vt 0 0.75
usemtl painted
f 1/1/1 2/2/1 3/3/1 4/4/1
o Grey
v 10 0 0
v 11 0 0
v 10 1 0
usemtl bumpy
f 5 6 7
o Coloured
v 20 0 0
v 21 0 0
v 20 1 0
usemtl coloured_height
f 8 9 10
o Lost
v 30 0 0
v 31 0 0
v 30 1 0
usemtl lost_height
f 11 12 13
)";

// The material painted names both a normal map and a height map, and both a roughness and a
// shininess map, to show which one wins. The two textures whose names begin with missing are never
// written by WriteScene.
const char* const kSceneMtl = R"(newmtl painted
Ka 0.1 0.2 0.3
Kd 0.5 0.25 0.125
Ks 0.9 0.8 0.7
Ke 0.01 0.02 0.03
Ns 40
d 0.5
Ni 1.3
map_Kd diffuse.tga
norm normal.tga
bump grey.tga
map_Pr rough.tga
map_ns shiny.tga
map_Ks missing_specular.tga
newmtl bumpy
bump grey.tga
newmtl coloured_height
bump height24.tga
newmtl lost_height
Kd 0 0 1
map_Kd diffuse.tga
bump missing_height.tga
)";

// Components are in red, green, blue, alpha order, as they are read back. Pixels with fewer than
// four components match the file's depth, and the comparisons read just that many bytes.
const Pixels kDiffusePixel = {200, 100, 50, 255};
const Pixels kNormalPixel = {128, 128, 255};
const Pixels kRoughPixel = {10, 20, 30, 255};
const Pixels kShinyPixel = {40, 50, 60, 255};
const Pixels kGreyPixel = {77};
const Pixels kHeight24Pixel = {1, 2, 3};

// Gives up ownership to a raw pointer. The structure it is stored in must free it, as assimp's
// destructors do.
template <class T> T* Owned(std::unique_ptr<T> object)
{
    return object.release();
}

aiVector3D* Vectors(std::initializer_list<aiVector3D> values)
{
    // Allocated with new[] because aiMesh frees its arrays with delete[].
    auto array = std::make_unique<aiVector3D[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array.release();
}

// Replaces the mesh's face array and adds the kinds of face found to its primitive mask. Call it
// once per mesh, since an earlier array would not be freed.
void SetFaces(aiMesh& mesh, const std::vector<std::vector<unsigned>>& faces)
{
    mesh.mNumFaces = static_cast<unsigned>(faces.size());
    mesh.mFaces = std::make_unique<aiFace[]>(faces.size()).release();
    for (size_t i = 0; i < faces.size(); ++i)
    {
        mesh.mFaces[i].mNumIndices = static_cast<unsigned>(faces[i].size());
        mesh.mFaces[i].mIndices = std::make_unique<unsigned[]>(faces[i].size()).release();
        std::copy(faces[i].begin(), faces[i].end(), mesh.mFaces[i].mIndices);
        const unsigned type = faces[i].size() == 2   ? aiPrimitiveType_LINE
                              : faces[i].size() == 3 ? aiPrimitiveType_TRIANGLE
                                                     : aiPrimitiveType_POLYGON;
        mesh.mPrimitiveTypes |= type;
    }
}

// The numbers are places in the scene's mesh array. The node must not hold a mesh list yet, as the
// old one would be lost without being freed.
void SetMeshes(aiNode& node, const std::vector<unsigned>& meshes)
{
    node.mNumMeshes = static_cast<unsigned>(meshes.size());
    node.mMeshes = std::make_unique<unsigned[]>(meshes.size()).release();
    std::copy(meshes.begin(), meshes.end(), node.mMeshes);
}

// A scene no source import could give: a mesh without normals holding a line and a quad, a mesh with
// three-component texture coordinates, a mesh with no triangle naming a material that does not exist, and a
// node tree with a translation in
// assimp's layout. aiScene frees everything it points to, so every part is handed over.
std::unique_ptr<aiScene> HandMadeScene()
{
    auto scene = std::make_unique<aiScene>();
    auto material = std::make_unique<aiMaterial>();
    const aiString name("handmade");
    material->AddProperty(&name, AI_MATKEY_NAME);
    scene->mNumMaterials = 1;
    scene->mMaterials = std::make_unique<aiMaterial*[]>(1).release();
    scene->mMaterials[0] = Owned(std::move(material));

    auto bare = std::make_unique<aiMesh>();
    bare->mName = "bare";
    bare->mNumVertices = 4;
    // The vertices span 0 to 4, 0 to 2 and 0 to 6, so the box has centre (2, 1, 3) and equal
    // extents, and the sphere's radius is √(4 + 1 + 9) = √14.
    bare->mVertices = Vectors({{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 6}});
    // One triangle, one line and one quad. Just the first may contribute indices when the cache is
    // read.
    SetFaces(*bare, {{0, 1, 2}, {0, 3}, {0, 1, 2, 3}});

    auto textured = std::make_unique<aiMesh>();
    textured->mName = "textured";
    textured->mNumVertices = 3;
    textured->mVertices = Vectors({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}});
    textured->mNormals = Vectors({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    textured->mTextureCoords[0] = Vectors({{0, 0, 0.5f}, {1, 0, 0.25f}, {0, 1, 0.125f}});
    textured->mNumUVComponents[0] = 3;
    SetFaces(*textured, {{0, 1, 2}});

    auto lines = std::make_unique<aiMesh>();
    lines->mNumVertices = 2;
    lines->mVertices = Vectors({{0, 0, 0}, {1, 1, 1}});
    // The scene holds a single material, so index 7 points past the end and the import has to
    // supply a material itself.
    lines->mMaterialIndex = 7;
    SetFaces(*lines, {{0, 1}});

    scene->mNumMeshes = 3;
    scene->mMeshes = std::make_unique<aiMesh*[]>(3).release();
    scene->mMeshes[0] = Owned(std::move(bare));
    scene->mMeshes[1] = Owned(std::move(textured));
    scene->mMeshes[2] = Owned(std::move(lines));

    auto root = std::make_unique<aiNode>("Root");
    SetMeshes(*root, {0});
    auto arm = std::make_unique<aiNode>("Arm");
    // The sixteen values are given row by row: x scaled by 2, and the translation (1, 2, 3) in the
    // last column. Its asymmetry makes a transposed copy show.
    arm->mTransformation = aiMatrix4x4(2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    SetMeshes(*arm, {1, 2});
    auto hand = std::make_unique<aiNode>("Hand");
    // Hand names the same mesh as Arm, so that the test can tell sharing from copying.
    SetMeshes(*hand, {1});
    // addChildren takes an array of pointers and stores them in the parent, which frees them from
    // then on; hence the released pointer in a local variable.
    aiNode* handNode = Owned(std::move(hand));
    arm->addChildren(1, &handNode);
    aiNode* armNode = Owned(std::move(arm));
    root->addChildren(1, &armNode);
    scene->mRootNode = Owned(std::move(root));
    return scene;
}

class ImportModelTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        FrameworkGpuTest::SetUp();
        // The process id and the test's name keep concurrent runs and tests out of each other's
        // files.
        folder = fs::temp_directory_path() / ("skyvale_import_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run with the same id may have left files behind, and a leftover cache would
        // change which file the import reads.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        // A test may have made the folder its current directory, so that is left before the folder
        // is removed. Later tests also expect to run from the run folder.
        fs::current_path(SKYVALE_RUN_DIR);
        fs::remove_all(folder);
        FrameworkGpuTest::TearDown();
    }

    void Write(const fs::path& name, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the caller sets its time or imports it. Writing sets the time to now, so
        // SetAge has to come after it.
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    }

    // The demo scene with its textures, 4×4 so the import also generates mips.
    fs::path WriteScene()
    {
        Write("scene.obj", kSceneObj);
        Write("scene.mtl", kSceneMtl);
        Write("diffuse.tga", MakeTga(4, 32, kDiffusePixel));
        Write("normal.tga", MakeTga(4, 24, kNormalPixel));
        Write("rough.tga", MakeTga(4, 32, kRoughPixel));
        Write("shiny.tga", MakeTga(4, 32, kShinyPixel));
        Write("grey.tga", MakeTga(4, 8, kGreyPixel));
        Write("height24.tga", MakeTga(4, 24, kHeight24Pixel));
        return folder / "scene.obj";
    }

    // As the mesh component does it: record on the copy queue, execute and wait.
    std::shared_ptr<MeshNode> Import(const fs::path& model, bool invertNormalY = false)
    {
        // The import only records its uploads, so the buffers and textures hold their contents
        // once the list has been executed and the queue has been waited for. The list is executed
        // even when the import returned null.
        CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
        std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
        std::shared_ptr<SceneNode> root =
            ImportModel(*commandList, WideFromNarrow(model.string()), invertNormalY);
        copyQueue.ExecuteCommandList(commandList);
        copyQueue.Flush();
        // The compute queue is waited for as well, so that a read-back does not meet work still
        // running there.
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).Flush();
        const auto meshNode = std::dynamic_pointer_cast<MeshNode>(root);
        // Tells a failed import, where both pointers are null, from a root of some other node
        // type, where only the cast result is.
        EXPECT_EQ(meshNode == nullptr, root == nullptr) << "every node of the tree is a mesh node";
        return meshNode;
    }

    std::vector<MeshVertex> ReadVertices(const Mesh& mesh)
    {
        const std::shared_ptr<VertexBuffer> buffer = mesh.GetVertexBuffer(0);
        EXPECT_EQ(buffer->GetVertexStride(), sizeof(MeshVertex));
        const std::vector<uint8_t> bytes = ReadBuffer(*buffer);
        // Sized by the vertex count, not by the buffer, which may be larger. The copy takes the
        // smaller of the two sizes, because the expectation before it does not stop the test and a
        // short buffer must not be read past its end.
        std::vector<MeshVertex> vertices(buffer->GetNumVertices());
        EXPECT_GE(bytes.size(), vertices.size() * sizeof(MeshVertex));
        std::memcpy(vertices.data(), bytes.data(),
                    std::min(bytes.size(), vertices.size() * sizeof(MeshVertex)));
        return vertices;
    }

    std::vector<uint32_t> ReadIndices(const Mesh& mesh)
    {
        const std::shared_ptr<IndexBuffer> buffer = mesh.GetIndexBuffer();
        // The indices are read as 4 bytes each, which holds only for the 32-bit format expected
        // here.
        EXPECT_EQ(buffer->GetIndexFormat(), DXGI_FORMAT_R32_UINT);
        const std::vector<uint8_t> bytes = ReadBuffer(*buffer);
        std::vector<uint32_t> indices(buffer->GetNumIndices());
        EXPECT_GE(bytes.size(), indices.size() * 4);
        std::memcpy(indices.data(), bytes.data(), std::min(bytes.size(), indices.size() * 4));
        return indices;
    }

    // The first texel of level 0, as many bytes as the file's pixel.
    Pixels FirstTexel(const std::shared_ptr<Texture>& texture, size_t bytes)
    {
        // An empty result never equals an expected pixel, so a missing texture fails the
        // comparison instead of crashing the test.
        if (!texture)
        {
            return {};
        }
        const Pixels level0 = ReadSubresource(*texture, 0);
        return Pixels(level0.begin(), level0.begin() + std::min(bytes, level0.size()));
    }

    static std::shared_ptr<Mesh> FindMesh(const MeshNode& root, const std::string& name)
    {
        // Searches the root's own meshes and not its children. That suffices for a source import,
        // whose graph is merged into one node; a model read from the cache has no mesh names to
        // find.
        for (const std::shared_ptr<Mesh>& mesh : root.GetMeshes())
        {
            if (mesh->GetName() == name)
            {
                return mesh;
            }
        }
        ADD_FAILURE() << "no mesh named " << name;
        return nullptr;
    }

    static void SetAge(const fs::path& path, std::chrono::seconds age)
    {
        // Moves the file's time back from now by the given age. A larger age means an older file,
        // which sets the order of model and cache without waiting between writes.
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }

    fs::path folder;
};

MATCHER_P3(IsVec3, x, y, z, "")
{
    // Reads just x, y and z, so it also takes four-component values such as the material colours,
    // whose w has to be checked separately.
    return std::fabs(arg.x - x) < 1e-5f && std::fabs(arg.y - y) < 1e-5f && std::fabs(arg.z - z) < 1e-5f;
}

TEST_F(ImportModelTest, VerticesIndicesAndBoundsOfTheProcessedMesh)
{
    const std::shared_ptr<MeshNode> root = Import(WriteScene());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetMeshes().size(), 4u);
    const std::shared_ptr<Mesh> plate = FindMesh(*root, "Plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->GetPrimitiveTopology(), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ASSERT_EQ(plate->GetVertexBuffers().size(), 1u);

    // Left-handed: z mirrored; texture rows flipped; the four corners shared by both triangles.
    const std::vector<MeshVertex> vertices = ReadVertices(*plate);
    // Six corners of two triangles come down to four vertices once equal ones are joined. The
    // file's texture row 0.75 arrives as 1 - 0.75 = 0.25.
    ASSERT_EQ(vertices.size(), 4u);
    const struct
    {
        Vec3 position;
        Vec3 texCoord;
    } corners[] = {{{0, 0, -3}, {0, 1, 0}},
                   {{2, 0, -3}, {1, 1, 0}},
                   {{2, 1, -3}, {1, 0.25f, 0}},
                   {{0, 1, -3}, {0, 0.25f, 0}}};
    for (const auto& corner : corners)
    {
        // Vertices are looked up by position because joining and reordering may leave them in
        // another order than the file's.
        const auto found =
            std::find_if(vertices.begin(), vertices.end(),
                         [&](const MeshVertex& vertex) { return vertex.Position == corner.position; });
        ASSERT_NE(found, vertices.end()) << corner.position.x << "," << corner.position.y;
        EXPECT_THAT(found->Normal, IsVec3(0.0f, 0.0f, -1.0f));
        EXPECT_THAT(found->TexCoord, IsVec3(corner.texCoord.x, corner.texCoord.y, corner.texCoord.z));
        // The tangent frame lies in the plate.
        EXPECT_NEAR(std::hypot(found->Tangent.x, found->Tangent.y), 1.0f, 1e-4f);
        EXPECT_NEAR(found->Tangent.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(found->Bitangent.x, found->Bitangent.y), 1.0f, 1e-4f);
    }

    const std::vector<uint32_t> indices = ReadIndices(*plate);
    ASSERT_EQ(indices.size(), 6u);
    for (size_t t = 0; t < 6; t += 3)
    {
        // Stops the test before an index out of range is used to read the vertices.
        ASSERT_LT(std::max({indices[t], indices[t + 1], indices[t + 2]}), 4u);
        const Vec3 a = vertices[indices[t]].Position;
        const Vec3 b = vertices[indices[t + 1]].Position;
        const Vec3 c = vertices[indices[t + 2]].Position;
        const Vec3 e1 = b - a;
        const Vec3 e2 = c - a;
        // Both triangles cover half the plate and turn the same way round the normal.
        const float crossZ = e1.x * e2.y - e1.y * e2.x;
        // The cross product is twice the triangle's area: half of the 2 × 1 plate has area 1,
        // hence 2. The normal's z is -1, so the sign check asks for -2 in both triangles.
        EXPECT_FLOAT_EQ(std::fabs(crossZ), 2.0f);
        EXPECT_GT(crossZ * vertices[indices[t]].Normal.z, 0.0f) << "triangle " << t / 3;
    }

    EXPECT_THAT(plate->GetBoundingBox().Center, IsVec3(1.0f, 0.5f, -3.0f));
    EXPECT_THAT(plate->GetBoundingBox().Extents, IsVec3(1.0f, 0.5f, 0.0f));
    EXPECT_THAT(plate->GetBoundingSphere().Center, IsVec3(1.0f, 0.5f, -3.0f));
    // The sphere reaches from the centre to a corner: √(1² + 0.5²) = √1.25.
    EXPECT_NEAR(plate->GetBoundingSphere().Radius, std::sqrt(1.25f), 1e-5f);
    // The node's own box covers every mesh: x from 0 to 31.
    EXPECT_NEAR(root->GetModelBox().Center.x, 15.5f, 1e-4f);
    EXPECT_NEAR(root->GetModelBox().Extents.x, 15.5f, 1e-4f);
}

TEST_F(ImportModelTest, MaterialColoursAndTexturesBySlot)
{
    // The messages about missing textures go to standard error, which is captured around the
    // import so that they can be counted.
    testing::internal::CaptureStderr();
    const std::shared_ptr<MeshNode> root = Import(WriteScene());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(root, nullptr);
    // The two textures the library names but the folder lacks are each named; the others are not.
    for (const char* missing : {"missing_specular.tga", "missing_height.tga"})
    {
        const std::string line = "the texture \"" + (folder / missing).string() + "\" named by the model \"" +
                                 (folder / "scene.obj").string() +
                                 "\" is not a file; the material goes without it\n";
        EXPECT_NE(said.find(line), std::string::npos) << line << " missing in:\n" << said;
    }
    // Exactly two lines means that the textures that do exist, and those passed over in favour of
    // another, are not reported.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    const std::shared_ptr<Mesh> plate = FindMesh(*root, "Plate");
    const std::shared_ptr<Mesh> grey = FindMesh(*root, "Grey");
    const std::shared_ptr<Mesh> coloured = FindMesh(*root, "Coloured");
    const std::shared_ptr<Mesh> lost = FindMesh(*root, "Lost");
    ASSERT_TRUE(plate && grey && coloured && lost);

    const Material& painted = *plate->GetMaterial();
    EXPECT_EQ(painted.GetName(), "painted");
    const MaterialProperties& properties = painted.GetMaterialProperties();
    EXPECT_THAT(properties.Ambient, IsVec3(0.1f, 0.2f, 0.3f));
    EXPECT_THAT(properties.Diffuse, IsVec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(properties.Diffuse.w, 1.0f);
    EXPECT_THAT(properties.Specular, IsVec3(0.9f, 0.8f, 0.7f));
    EXPECT_THAT(properties.Emissive, IsVec3(0.01f, 0.02f, 0.03f));
    EXPECT_EQ(properties.SpecularPower, 40.0f);
    EXPECT_EQ(properties.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(properties.IndexOfRefraction, 1.3f);
    EXPECT_THAT(properties.Reflectance, IsVec3(0.0f, 0.0f, 0.0f));

    // Diffuse (sRGB), normals over height, roughness over shininess; the missing specular map leaves an
    // empty slot with its bit clear.
    EXPECT_EQ(properties.TextureFlags, 0x004u | 0x010u | 0x020u);
    // These are asserted before use, since the format checks below go through the pointer.
    ASSERT_NE(painted.GetTexture(TextureType::Diffuse), nullptr);
    EXPECT_EQ(painted.GetTexture(TextureType::Diffuse)->GetD3D12ResourceDesc().Format,
              DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ(FirstTexel(painted.GetTexture(TextureType::Diffuse), 4), kDiffusePixel);
    EXPECT_EQ(FirstTexel(painted.GetTexture(TextureType::Normal), 3), kNormalPixel);
    EXPECT_EQ(painted.GetTexture(TextureType::Normal)->GetD3D12ResourceDesc().Format,
              DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(FirstTexel(painted.GetTexture(TextureType::SpecularPower), 4), kRoughPixel);
    EXPECT_EQ(painted.GetTextures().count(TextureType::Bump), 0u);
    // The slot exists but holds no texture. This differs from the bump slot above, which was never
    // made because the normal map was taken.
    ASSERT_EQ(painted.GetTextures().count(TextureType::Specular), 1u);
    EXPECT_EQ(painted.GetTexture(TextureType::Specular), nullptr);
    // 4×4 files get their mip chain.
    EXPECT_EQ(painted.GetTexture(TextureType::Diffuse)->GetD3D12ResourceDesc().MipLevels, 3u);

    // An 8-bit grey height map is a bump map; a 24-bit one holds normals.
    const Material& bumpy = *grey->GetMaterial();
    EXPECT_EQ(bumpy.GetMaterialProperties().TextureFlags, 0x040u);
    EXPECT_EQ(FirstTexel(bumpy.GetTexture(TextureType::Bump), 1), kGreyPixel);
    EXPECT_EQ(bumpy.GetTexture(TextureType::Bump)->GetD3D12ResourceDesc().Format, DXGI_FORMAT_R8_UNORM);
    const Material& colouredHeight = *coloured->GetMaterial();
    EXPECT_EQ(colouredHeight.GetMaterialProperties().TextureFlags, 0x020u);
    EXPECT_EQ(FirstTexel(colouredHeight.GetTexture(TextureType::Normal), 3), kHeight24Pixel);
    EXPECT_EQ(colouredHeight.GetTextures().count(TextureType::Bump), 0u);

    // A height map that cannot be loaded has no slot; the rest of its material stands.
    const Material& lostHeight = *lost->GetMaterial();
    EXPECT_EQ(lostHeight.GetMaterialProperties().TextureFlags, 0x004u);
    EXPECT_THAT(lostHeight.GetMaterialProperties().Diffuse, IsVec3(0.0f, 0.0f, 1.0f));
    // Unlike the missing specular map, the missing height map leaves no empty slot behind, so the
    // diffuse texture is the one entry.
    EXPECT_EQ(lostHeight.GetTextures().size(), 1u);
    EXPECT_EQ(FirstTexel(lostHeight.GetTexture(TextureType::Diffuse), 4), kDiffusePixel);
}

TEST_F(ImportModelTest, NodesAreNamedByTheModelPath)
{
    const fs::path model = WriteScene();
    const std::shared_ptr<MeshNode> root = Import(model);
    ASSERT_NE(root, nullptr);
    // Compared with assimp's own reading: the graph optimisation merges the scene into one node.
    Assimp::Importer importer;
    // The importer has to be set up and given the same flags as the import itself, or the two
    // readings could produce different node trees.
    ConfigureModelImporter(importer);
    const aiScene* scene = importer.ReadFile(model.string(), kModelImportFlags);
    ASSERT_NE(scene, nullptr);
    // A node's name is the model path directly followed by assimp's name for the node, with
    // nothing between them.
    EXPECT_EQ(root->GetName(), model.string() + scene->mRootNode->mName.C_Str());
    EXPECT_EQ(root->GetChildren().size(), scene->mRootNode->mNumChildren);
}

// The cache holds whatever scene was written to it; reading it runs no processing but the bounding boxes.
TEST_F(ImportModelTest, CacheSceneIsTakenAsItStands)
{
    const fs::path model = folder / "handmade.obj";
    Write("handmade.obj", "this is not read while the cache is newer");
    // Makes the source a minute old, so that the cache exported next is the newer file. The source
    // text is no model, so an import that succeeds must have come from the cache.
    SetAge(model, std::chrono::seconds(60));
    const std::unique_ptr<aiScene> scene = HandMadeScene();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene.get(), kModelCacheFormat, (folder / "handmade.assbin").string()),
              AI_SUCCESS)
        << exporter.GetErrorString();

    // The flag for inverted normals is passed here so that the checks below can find it in the
    // materials, including the one made up for the missing index.
    const std::shared_ptr<MeshNode> root = Import(model, true);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), model.string() + "Root");
    EXPECT_EQ(root->GetToWorld(), Mat4::Identity());
    ASSERT_EQ(root->GetMeshes().size(), 1u);
    ASSERT_EQ(root->GetChildren().size(), 1u);
    const auto arm = std::dynamic_pointer_cast<MeshNode>(root->GetChildren()[0]);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetName(), model.string() + "Arm");
    // assimp's matrix, element for element: its translation sits in the fourth column.
    const Mat4& toWorld = arm->GetToWorld();
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Compared with the scene still in memory, which the export has left with its original
            // matrix.
            EXPECT_EQ(toWorld(row, col), scene->mRootNode->mChildren[0]->mTransformation[row][col])
                << row << col;
        }
    }
    ASSERT_EQ(arm->GetChildren().size(), 1u);
    const auto hand = std::dynamic_pointer_cast<MeshNode>(arm->GetChildren()[0]);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetName(), model.string() + "Hand");
    EXPECT_TRUE(hand->GetChildren().empty());
    ASSERT_EQ(arm->GetMeshes().size(), 2u);
    ASSERT_EQ(hand->GetMeshes().size(), 1u);
    // The pointers are compared, not the contents: both nodes name mesh 1 of the scene, so one
    // Mesh object must serve both.
    EXPECT_EQ(hand->GetMeshes()[0], arm->GetMeshes()[0]) << "meshes are shared, not copied";

    // No normals, tangents or texture coordinates: zeros. Only the triangle gives indices.
    // The cache format keeps no mesh names, so meshes are told apart by their place.
    const Mesh& bare = *root->GetMeshes()[0];
    const std::vector<MeshVertex> bareVertices = ReadVertices(bare);
    ASSERT_EQ(bareVertices.size(), 4u);
    EXPECT_THAT(bareVertices[3].Position, IsVec3(0.0f, 0.0f, 6.0f));
    for (const MeshVertex& vertex : bareVertices)
    {
        EXPECT_THAT(vertex.Normal, IsVec3(0.0f, 0.0f, 0.0f));
        EXPECT_THAT(vertex.Tangent, IsVec3(0.0f, 0.0f, 0.0f));
        EXPECT_THAT(vertex.Bitangent, IsVec3(0.0f, 0.0f, 0.0f));
        EXPECT_THAT(vertex.TexCoord, IsVec3(0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(ReadIndices(bare), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_THAT(bare.GetBoundingBox().Center, IsVec3(2.0f, 1.0f, 3.0f));
    EXPECT_THAT(bare.GetBoundingBox().Extents, IsVec3(2.0f, 1.0f, 3.0f));
    EXPECT_NEAR(bare.GetBoundingSphere().Radius, std::sqrt(14.0f), 1e-5f);
    EXPECT_EQ(bare.GetMaterial()->GetName(), "handmade");
    // The material has no textures, so the inversion bit is the whole value.
    EXPECT_EQ(bare.GetMaterial()->GetMaterialProperties().TextureFlags, kInvertNormalY);

    const Mesh& textured = *arm->GetMeshes()[0];
    const std::vector<MeshVertex> texturedVertices = ReadVertices(textured);
    ASSERT_EQ(texturedVertices.size(), 3u);
    EXPECT_THAT(texturedVertices[1].Normal, IsVec3(0.0f, 0.0f, 1.0f));
    EXPECT_THAT(texturedVertices[1].TexCoord, IsVec3(1.0f, 0.0f, 0.25f)) << "all three components";

    // No triangle, no index buffer; the vertices are still there.
    const Mesh& lines = *arm->GetMeshes()[1];
    EXPECT_EQ(lines.GetIndexBuffer(), nullptr);
    EXPECT_EQ(lines.GetVertexBuffer(0)->GetNumVertices(), 2u);
    ASSERT_NE(lines.GetMaterial(), nullptr) << "a material of defaults stands in for the missing one";
    // The material made for the invalid index must be its own object; falling back to the scene's
    // first material would pass its name on.
    EXPECT_NE(lines.GetMaterial(), bare.GetMaterial());
    EXPECT_EQ(lines.GetMaterial()->GetName(), "");
    EXPECT_EQ(lines.GetMaterial()->GetMaterialProperties().SpecularPower, 128.0f);
    EXPECT_EQ(lines.GetMaterial()->GetMaterialProperties().TextureFlags, kInvertNormalY);
}

// Post-processing flattens a source model's hierarchy, but a cache is taken as it stands: a node chain as
// deep as the cache check allows comes through whole, its one mesh at the bottom; one level more and the
// cache is refused before assimp's reader, which recurses per node, could run out of stack on it.
TEST_F(ImportModelTest, CacheWithANodeChainAsDeepAsAllowed)
{
    // The hand-made scene's root and its two levels above the chain.
    constexpr int kDepth = static_cast<int>(kModelCacheDeepestNode) - 3;
    // Runs the import twice with the same file names: first with the deepest chain the check
    // admits, then with one link more. The second export overwrites the first cache.
    const fs::path model = folder / "deep.obj";
    Write("deep.obj", "this is not read while the cache is newer");
    SetAge(model, std::chrono::seconds(60));
    for (const int links : {kDepth, kDepth + 1})
    {
        SCOPED_TRACE(links);
        std::unique_ptr<aiScene> scene = HandMadeScene();
        // Follows Root and Arm down to Hand, below which the links are added. These three levels
        // are the 3 taken off kDepth.
        aiNode* bottom = scene->mRootNode->mChildren[0]->mChildren[0];
        for (int i = 0; i < links; ++i)
        {
            aiNode* link = Owned(std::make_unique<aiNode>("Link" + std::to_string(i)));
            bottom->addChildren(1, &link);
            bottom = link;
        }
        // Puts mesh 0 on the last link, so that a chain cut short would also lose its mesh.
        SetMeshes(*bottom, {0});
        Assimp::Exporter exporter;
        ASSERT_EQ(exporter.Export(scene.get(), kModelCacheFormat, (folder / "deep.assbin").string()),
                  AI_SUCCESS)
            << exporter.GetErrorString();
        scene.reset();

        std::shared_ptr<MeshNode> node = Import(model);
        // With the cache refused the import turns to the source, which holds no readable model,
        // and so ends with nothing.
        if (links > kDepth)
        {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        int depth = 0;
        while (!node->GetChildren().empty())
        {
            ASSERT_EQ(node->GetChildren().size(), 1u) << "at depth " << depth;
            node = std::dynamic_pointer_cast<MeshNode>(node->GetChildren()[0]);
            ASSERT_NE(node, nullptr);
            ++depth;
        }
        // Counts steps, not nodes: one to Arm, one to Hand, then kDepth links. Links are numbered
        // from 0, so the last one is kDepth - 1.
        EXPECT_EQ(depth, kDepth + 2);
        EXPECT_EQ(node->GetName(), model.string() + "Link" + std::to_string(kDepth - 1));
        EXPECT_EQ(node->GetMeshes().size(), 1u);
    }
}

TEST_F(ImportModelTest, FirstImportWritesTheCacheWhichLaterImportsRead)
{
    const fs::path model = WriteScene();
    const fs::path cache = folder / "scene.assbin";
    EXPECT_FALSE(fs::exists(cache));
    // Kept from the first import to compare with the second. The first node goes out of scope
    // before the second import starts.
    size_t vertices = 0;
    {
        const std::shared_ptr<MeshNode> first = Import(model);
        ASSERT_NE(first, nullptr);
        vertices = FindMesh(*first, "Plate")->GetVertexBuffer(0)->GetNumVertices();
    }
    ASSERT_TRUE(fs::is_regular_file(cache));
    EXPECT_GE(fs::last_write_time(cache), fs::last_write_time(model));

    // Without the source only the cache can give the model.
    fs::remove(model);
    // The first import did not invert normals and this one does. Finding the bit set below shows
    // that it comes from the call and not from what the cache stored.
    const std::shared_ptr<MeshNode> second = Import(model, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetMeshes().size(), 4u);
    // The cache format keeps no mesh names; the plate is the mesh around (1, 0.5, -3), its box rebuilt on
    // reading.
    const auto found = std::find_if(second->GetMeshes().begin(), second->GetMeshes().end(),
                                    [](const auto& mesh)
                                    { return std::fabs(mesh->GetBoundingBox().Center.x - 1.0f) < 1e-5f; });
    ASSERT_NE(found, second->GetMeshes().end());
    const std::shared_ptr<Mesh> plate = *found;
    EXPECT_THAT(plate->GetBoundingBox().Center, IsVec3(1.0f, 0.5f, -3.0f));
    EXPECT_EQ(plate->GetVertexBuffer(0)->GetNumVertices(), vertices);
    EXPECT_EQ(plate->GetMaterial()->GetMaterialProperties().TextureFlags, 0x034u | kInvertNormalY);
    EXPECT_EQ(FirstTexel(plate->GetMaterial()->GetTexture(TextureType::Diffuse), 4), kDiffusePixel);
}

TEST_F(ImportModelTest, CacheOlderThanTheModelIsReplaced)
{
    const fs::path model = WriteScene();
    ASSERT_NE(Import(model), nullptr);
    const fs::path cache = folder / "scene.assbin";
    ASSERT_TRUE(fs::is_regular_file(cache));
    // The cache becomes 60 seconds old and the edited model 30, so the model is the newer by half
    // a minute, and a cache written now is newer again than the model.
    SetAge(cache, std::chrono::seconds(60));

    // The model is edited: one triangle left.
    Write("scene.obj", "mtllib scene.mtl\no Edited\nv 0 0 0\nv 5 0 0\nv 0 5 0\nusemtl bumpy\nf 1 2 3\n");
    SetAge(model, std::chrono::seconds(30));
    {
        const std::shared_ptr<MeshNode> edited = Import(model);
        ASSERT_NE(edited, nullptr);
        ASSERT_EQ(edited->GetMeshes().size(), 1u);
        EXPECT_EQ(edited->GetMeshes()[0]->GetName(), "Edited");
    }
    EXPECT_GE(fs::last_write_time(cache), fs::last_write_time(model)) << "the cache is written again";
    // With the source gone the edited triangle can come only from the rewritten cache. It spans 0
    // to 5 in x and y, hence the centre at 2.5.
    fs::remove(model);
    const std::shared_ptr<MeshNode> cached = Import(model);
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(cached->GetMeshes().size(), 1u);
    EXPECT_THAT(cached->GetMeshes()[0]->GetBoundingBox().Center, IsVec3(2.5f, 2.5f, 0.0f));
}

TEST_F(ImportModelTest, DirectoryNamedLikeTheCacheIsIgnored)
{
    const fs::path model = WriteScene();
    fs::create_directory(folder / "scene.assbin");
    // The second round shows that the failed attempt to write the cache left nothing that would
    // disturb a later import.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const std::shared_ptr<MeshNode> root = Import(model);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMeshes().size(), 4u);
        EXPECT_TRUE(fs::is_directory(folder / "scene.assbin")) << "the cache cannot be written over it";
    }
}

TEST_F(ImportModelTest, UnreadableFilesGiveNothingAndSayWhy)
{
    struct Case
    {
        const char* title;
        const char* model;
        const char* modelText; // nullptr: no model file
        const char* cacheText; // nullptr: no cache file
        // A part of the expected message, since assimp's own wording follows the prefix.
        const char* reason;
    };
    const Case cases[] = {
        {"no model, no cache", "missing.obj", nullptr, nullptr, "there is no such file"},
        // A model assimp cannot read writes no cache.
        {"model assimp refuses", "broken.ply", "ply\nformat nonsense\n", nullptr, "assimp: "},
        {"material library with a statement first", "early.obj",
         "mtllib early.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr, "before its first newmtl"},
        // A refused cache does not stand in for a model that cannot be read either.
        {"refused cache, model assimp refuses", "both.ply", "ply\nformat nonsense\n",
         "ASSIMP.binary-dump.garbage", "assimp: "},
    };
    // The colour stands before the first newmtl, so it belongs to no material. The import must
    // refuse this and not guess.
    Write("early.mtl", "Kd 1 0 0\nnewmtl late\n");
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.title);
        const fs::path model = folder / test.model;
        fs::path cache = model;
        cache.replace_extension("assbin");
        if (test.modelText != nullptr)
        {
            Write(test.model, test.modelText);
            // Ages the model before the cache text is written, so the cache counts as the newer
            // file and is tried first.
            SetAge(model, std::chrono::seconds(60));
        }
        if (test.cacheText != nullptr)
        {
            Write(cache.filename(), test.cacheText);
        }
        CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
        std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
        std::string failure;
        // Calls ImportModel directly because the reason comes back through its last argument,
        // which the fixture's Import does not pass.
        EXPECT_EQ(ImportModel(*commandList, WideFromNarrow(model.string()), false, &failure), nullptr);
        copyQueue.ExecuteCommandList(commandList);
        copyQueue.Flush();
        EXPECT_NE(failure.find(test.reason), std::string::npos) << failure;
        EXPECT_EQ(failure.find(model.string()), std::string::npos)
            << "the caller names the model: " << failure;
        // A failed import must not create a cache, and a refused one stays where it is.
        EXPECT_EQ(fs::exists(cache), test.cacheText != nullptr);
    }
}

// A cache is derived data: one that fails its check or that assimp cannot read, though newer than the model,
// is refused with one line, the model is read as if there were no cache, and the cache is written anew.
TEST_F(ImportModelTest, RefusedCacheNewerThanTheModelIsRebuiltFromIt)
{
    const fs::path model = WriteScene();
    const fs::path cache = folder / "scene.assbin";
    // Run once just to obtain a valid cache, whose bytes are then cut short for one of the cases.
    ASSERT_NE(Import(model), nullptr);
    std::string sound;
    {
        std::ifstream in(cache, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure that half of the file still reaches well into the scene and does not end in the
    // header.
    ASSERT_GT(sound.size(), 1000u);
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
    {
        // A fixed pattern instead of random numbers, so that a failure repeats with the same
        // bytes.
        noise[i] = static_cast<char>(i * 131 + 7);
    }
    struct Damage
    {
        const char* title;
        std::string bytes;
        const char* reason;
    };
    const Damage damages[] = {
        {"random bytes", noise, "it is not a model cache"},
        {"truncated", sound.substr(0, sound.size() / 2), "it ends inside a scene"},
        {"empty", "", "the file is empty"},
        {"the signature, then garbage", "ASSIMP.binary-dump." + noise, ""},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.title);
        // The order matters: the model is aged first and the damaged cache written after it, so
        // that the cache is the newer one and is tried.
        SetAge(model, std::chrono::seconds(60));
        Write("scene.assbin", damage.bytes);
        ASSERT_GT(fs::last_write_time(cache), fs::last_write_time(model));

        testing::internal::CaptureStderr();
        const std::shared_ptr<MeshNode> root = Import(model);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMeshes().size(), 4u);
        const std::shared_ptr<Mesh> plate = FindMesh(*root, "Plate");
        ASSERT_NE(plate, nullptr) << "mesh names come only from the source";
        EXPECT_THAT(plate->GetBoundingBox().Center, IsVec3(1.0f, 0.5f, -3.0f));
        EXPECT_EQ(ReadIndices(*plate).size(), 6u);
        // The text ends after the reason, with no closing bracket, so a message that goes on to
        // give details still matches.
        const std::string line = "the model cache \"" + cache.string() + "\" is refused (" + damage.reason;
        EXPECT_NE(said.find(line), std::string::npos) << said;
        // The first and the last occurrence are the same, so the refusal was reported once.
        EXPECT_EQ(said.find(line), said.rfind(line)) << "one line: " << said;

        // What was written over the damage is a cache the next import reads, even without the model.
        std::ifstream in(cache, std::ios::binary);
        const std::string rewritten{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(FindModelCacheFault(std::as_bytes(std::span(rewritten.data(), rewritten.size()))),
                  std::nullopt);
        EXPECT_GE(fs::last_write_time(cache), fs::last_write_time(model));
        const fs::path away = folder / "scene.obj.away";
        // Moves the model out of the way so that this import can succeed from the cache alone. It
        // is put back before the checks, as the next round needs it.
        fs::rename(model, away);
        testing::internal::CaptureStderr();
        const std::shared_ptr<MeshNode> cached = Import(model);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
        fs::rename(away, model);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->GetMeshes().size(), 4u);
    }
}

// Texture files that exist but cannot be read leave their slots clear as missing ones do; the model, its
// other textures and the rest of its materials are imported.
TEST_F(ImportModelTest, UnreadableTexturesLeaveTheirSlotsClear)
{
    // The four objects use the same three vertices but different materials, so they stay separate
    // meshes that can be found by name.
    Write("broken.obj", "mtllib broken.mtl\n"
                        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                        "o Truncated\nusemtl truncated\nf 1 2 3\n"
                        "o Oversized\nusemtl oversized\nf 1 2 3\n"
                        "o Garbage\nusemtl garbage\nf 1 2 3\n"
                        "o HeaderOnly\nusemtl header_only\nf 1 2 3\n");
    Write("broken.mtl", "newmtl truncated\nKd 0 1 0\nmap_Kd truncated.tga\nnorm normal.tga\n"
                        "newmtl oversized\nmap_Kd oversized.tga\n"
                        "newmtl garbage\nmap_Kd garbage.png\n"
                        "newmtl header_only\nmap_Kd header_only.dds\n");
    Write("normal.tga", MakeTga(4, 24, kNormalPixel));
    const std::string whole = MakeTga(4, 32, kDiffusePixel);
    // Nine bytes short of 82 leaves 55 bytes of pixels: 13 whole ones and part of a fourteenth,
    // out of 16.
    Write("truncated.tga", whole.substr(0, whole.size() - 9));
    // The header says 65535 × 65535; the pixels are those of a 4 × 4 file.
    std::string oversized = whole;
    // Both bytes of width and height are set, since the header stores each in 16 bits.
    oversized[12] = oversized[13] = oversized[14] = oversized[15] = '\xFF';
    Write("oversized.tga", oversized);
    std::string garbage(3000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        garbage[i] = static_cast<char>(i * 131 + 7);
    }
    Write("garbage.png", garbage);
    // 24 bytes in all, which is less than the DDS signature and its 124-byte header need.
    Write("header_only.dds", std::string("DDS ") + std::string(20, '\x7C'));

    const std::shared_ptr<MeshNode> root = Import(folder / "broken.obj");
    ASSERT_NE(root, nullptr);
    for (const char* name : {"Truncated", "Oversized", "Garbage", "HeaderOnly"})
    {
        const std::shared_ptr<Mesh> mesh = FindMesh(*root, name);
        ASSERT_NE(mesh, nullptr);
        const Material& material = *mesh->GetMaterial();
        EXPECT_EQ(material.GetTextures().count(TextureType::Diffuse), 1u) << name;
        // The slot is there but empty, and its flag must be clear.
        EXPECT_EQ(material.GetTexture(TextureType::Diffuse), nullptr) << name;
        EXPECT_EQ(material.GetMaterialProperties().TextureFlags & 0x004u, 0u) << name;
    }
    const Material& truncated = *FindMesh(*root, "Truncated")->GetMaterial();
    // Only the normal map's bit is set: the truncated diffuse texture takes neither the normal map
    // nor the diffuse colour down with it.
    EXPECT_EQ(truncated.GetMaterialProperties().TextureFlags, 0x020u);
    EXPECT_THAT(truncated.GetMaterialProperties().Diffuse, IsVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(FirstTexel(truncated.GetTexture(TextureType::Normal), 3), kNormalPixel);
}

TEST_F(ImportModelTest, BareFileNameResolvesTexturesFromTheCurrentDirectory)
{
    Write("bare.obj", "mtllib bare.mtl\no Bare\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl plain\nf 1 2 3\n");
    Write("bare.mtl", "newmtl plain\nmap_Kd texture.tga\n");
    // One texel: no mips to generate, so the run folder's shaders are not needed from here.
    Write("texture.tga", MakeTga(1, 32, kDiffusePixel));
    // The model is then named without any folder, so its textures and its cache have to be found
    // relative to the current directory. TearDown changes back.
    fs::current_path(folder);
    const std::shared_ptr<MeshNode> root = Import("bare.obj");
    ASSERT_NE(root, nullptr);
    // rfind with position 0 can match at the start alone, so this asks whether the name begins
    // with the path as it was given.
    EXPECT_EQ(root->GetName().rfind("bare.obj", 0), 0u);
    ASSERT_EQ(root->GetMeshes().size(), 1u);
    const Material& material = *root->GetMeshes()[0]->GetMaterial();
    EXPECT_EQ(material.GetMaterialProperties().TextureFlags, 0x004u);
    EXPECT_EQ(FirstTexel(material.GetTexture(TextureType::Diffuse), 4), kDiffusePixel);
    EXPECT_TRUE(fs::is_regular_file(folder / "bare.assbin"));
}
} // namespace
