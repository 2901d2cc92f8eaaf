/*
 * Builds small aiMesh objects by hand and checks what MeshGeometry::FromAssimp makes of them:
 * vertex fields, triangle indices and the bounding box. The tests start from the same three-vertex
 * mesh, attach the arrays, faces or box they are about, convert it and compare the result. Arrays
 * attached to a mesh belong to it and are freed with it, so the helpers give up ownership and the
 * tests release nothing by hand.
 */
#include "render/model/MeshGeometry.h"

#include <assimp/mesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
// aiMesh frees its arrays with delete[], so they are handed over as new[] arrays.
aiVector3D* Vectors(std::initializer_list<aiVector3D> values)
{
    // The unique_ptr holds the array only while it is being filled; release then hands it to the
    // caller, and a result not stored in a mesh would leak. The length is not passed on, so the
    // list must hold as many values as the mesh has vertices.
    auto array = std::make_unique<aiVector3D[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array.release();
}

void AddFaces(aiMesh& mesh, const std::vector<std::vector<unsigned>>& faces)
{
    mesh.mNumFaces = static_cast<unsigned>(faces.size());
    // The face array and each index array below are released into the mesh, whose destructor
    // deletes them. An empty face gets a zero-length array, which is still a valid pointer to
    // delete.
    mesh.mFaces = std::make_unique<aiFace[]>(faces.size()).release();
    for (size_t i = 0; i < faces.size(); ++i)
    {
        mesh.mFaces[i].mNumIndices = static_cast<unsigned>(faces[i].size());
        mesh.mFaces[i].mIndices = std::make_unique<unsigned[]>(faces[i].size()).release();
        std::copy(faces[i].begin(), faces[i].end(), mesh.mFaces[i].mIndices);
    }
}

void ExpectVec3(const Vec3& actual, const Vec3& expected)
{
    // Exact comparison is enough, because the values in these tests, such as 0.25 and small
    // integers, have exact float forms. The checks do not stop the test, so a mismatch reports
    // each wrong component.
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Three vertices with positions only.
std::unique_ptr<aiMesh> PositionsOnly()
{
    auto mesh = std::make_unique<aiMesh>();
    mesh->mNumVertices = 3;
    mesh->mVertices = Vectors({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    return mesh;
}

TEST(MeshGeometry, EveryPresentArrayFillsItsField)
{
    auto mesh = PositionsOnly();
    // The three arrays hold different directions for the same vertex, so a mix-up of fields shows.
    // Vertex 1 has normal (0, 1, 0), tangent (0, 0, 1) and bitangent (1, 0, 0).
    mesh->mNormals = Vectors({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}});
    mesh->mTangents = Vectors({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    mesh->mBitangents = Vectors({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    mesh->mTextureCoords[0] = Vectors({{0.25f, 0.5f, 0.75f}, {1, 0, 0}, {0, 1, 0}});
    // All three components are taken, whatever the set declares.
    mesh->mNumUVComponents[0] = 2;

    const MeshGeometry geometry = MeshGeometry::FromAssimp(*mesh);
    ASSERT_EQ(geometry.vertices.size(), 3u);
    ExpectVec3(geometry.vertices[1].Position, {4, 5, 6});
    ExpectVec3(geometry.vertices[1].Normal, {0, 1, 0});
    ExpectVec3(geometry.vertices[1].Tangent, {0, 0, 1});
    ExpectVec3(geometry.vertices[1].Bitangent, {1, 0, 0});
    ExpectVec3(geometry.vertices[0].TexCoord, {0.25f, 0.5f, 0.75f});
    ExpectVec3(geometry.vertices[2].Bitangent, {0, 0, 1});
}

TEST(MeshGeometry, AbsentArraysLeaveZeros)
{
    struct Case
    {
        const char* what;
        bool normals;
        bool tangents;
        bool bitangents;
        bool texCoords;
        // One flag covers both fields, because tangents and bitangents are taken only as a pair.
        // With just one of the arrays present, both fields stay zero.
        bool expectTangents;
    };
    const Case cases[] = {
        {"positions only", false, false, false, false, false},
        {"tangents without bitangents", true, true, false, true, false},
        {"bitangents without tangents", true, false, true, true, false},
        {"no normals", false, true, true, true, true},
        {"no texture coordinates", true, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto mesh = PositionsOnly();
        if (c.normals)
        {
            mesh->mNormals = Vectors({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        }
        if (c.tangents)
        {
            mesh->mTangents = Vectors({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
        }
        if (c.bitangents)
        {
            mesh->mBitangents = Vectors({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
        }
        if (c.texCoords)
        {
            mesh->mTextureCoords[0] = Vectors({{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}});
            mesh->mNumUVComponents[0] = 2;
        }
        const MeshGeometry geometry = MeshGeometry::FromAssimp(*mesh);
        ASSERT_EQ(geometry.vertices.size(), 3u);
        for (const MeshVertex& vertex : geometry.vertices)
        {
            ExpectVec3(vertex.Normal, c.normals ? Vec3{0, 0, 1} : Vec3{0, 0, 0});
            ExpectVec3(vertex.Tangent, c.expectTangents ? Vec3{1, 0, 0} : Vec3{0, 0, 0});
            ExpectVec3(vertex.Bitangent, c.expectTangents ? Vec3{0, 1, 0} : Vec3{0, 0, 0});
            ExpectVec3(vertex.TexCoord, c.texCoords ? Vec3{0.5f, 0.5f, 0} : Vec3{0, 0, 0});
        }
        ExpectVec3(geometry.vertices[2].Position, {7, 8, 9});
    }
}

TEST(MeshGeometry, OnlyTrianglesGiveIndices)
{
    auto mesh = PositionsOnly();
    // Only the first and fifth faces are kept, in the order of the mesh. The fifth runs 2, 1, 0
    // and must come out that way, so the winding is preserved. The quad is dropped whole, not
    // split.
    AddFaces(*mesh, {{0, 1, 2}, {0, 1}, {2}, {0, 1, 2, 0}, {2, 1, 0}, {0, 1, 3}, {}});
    const MeshGeometry geometry = MeshGeometry::FromAssimp(*mesh);
    // The line, the point, the quad, the triangle naming vertex 3 of three and the empty face give nothing.
    EXPECT_EQ(geometry.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));

    // A mesh made of lines still delivers its vertices; only the index list is empty.
    auto noTriangles = PositionsOnly();
    AddFaces(*noTriangles, {{0, 1}, {1, 2}});
    EXPECT_TRUE(MeshGeometry::FromAssimp(*noTriangles).indices.empty());
    EXPECT_EQ(MeshGeometry::FromAssimp(*noTriangles).vertices.size(), 3u);
}

TEST(MeshGeometry, BoundsFromTheStoredBox)
{
    struct Case
    {
        aiVector3D min;
        aiVector3D max;
        Vec3 center;
        Vec3 extents;
    };
    // The center is the midpoint of the corners and the extents are half the size. In the first
    // case x runs from -1 to 3, giving center 1 and extent 2, while z has both corners at 2 and so
    // extent 0.
    const Case cases[] = {
        {{-1, 0, 2}, {3, 4, 2}, {1, 2, 2}, {2, 2, 0}},
        // Corners stored the wrong way round, per axis, give the same box.
        {{3, 0, 2}, {-1, 4, 2}, {1, 2, 2}, {2, 2, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto mesh = PositionsOnly();
        // The positions alone would give center (4, 5, 6) and extents (3, 3, 3), which no case
        // expects, so the result must come from the stored box.
        mesh->mAABB = aiAABB(c.min, c.max);
        const BoundingBox box = MeshGeometry::FromAssimp(*mesh).boundingBox;
        ExpectVec3(box.Center, c.center);
        ExpectVec3(box.Extents, c.extents);
    }
}
} // namespace
