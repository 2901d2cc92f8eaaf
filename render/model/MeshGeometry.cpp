/*
 * Flattens an assimp mesh into one vertex array, one index array and a bounding box. Vertices keep
 * their source order and number, even those no triangle uses, so the indices can be copied without
 * remapping. The box comes from the mesh's stored corners and is not measured from the vertices.
 */
#include "render/model/MeshGeometry.h"

#include <assimp/mesh.h>

#include <algorithm>

namespace
{
Vec3 ToVec3(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

MeshGeometry MeshGeometry::FromAssimp(const aiMesh& mesh)
{
    MeshGeometry geometry;
    geometry.vertices.assign(mesh.mNumVertices, MeshVertex{});
    const bool tangents = mesh.mTangents != nullptr && mesh.mBitangents != nullptr;
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
    {
        MeshVertex& vertex = geometry.vertices[i];
        if (mesh.mVertices)
        {
            vertex.Position = ToVec3(mesh.mVertices[i]);
        }
        if (mesh.mNormals)
        {
            vertex.Normal = ToVec3(mesh.mNormals[i]);
        }
        if (tangents)
        {
            vertex.Tangent = ToVec3(mesh.mTangents[i]);
            vertex.Bitangent = ToVec3(mesh.mBitangents[i]);
        }
        // Only the first texture coordinate set is taken.
        if (mesh.mTextureCoords[0])
        {
            vertex.TexCoord = ToVec3(mesh.mTextureCoords[0][i]);
        }
    }

    // An upper bound that is exact when every face is a kept triangle.
    geometry.indices.reserve(static_cast<size_t>(mesh.mNumFaces) * 3);
    for (unsigned i = 0; i < mesh.mNumFaces; ++i)
    {
        const aiFace& face = mesh.mFaces[i];
        // A cache file is read without validation; a triangle naming a vertex the mesh lacks is dropped
        // rather than handed to the GPU.
        if (face.mNumIndices == 3 && std::all_of(face.mIndices, face.mIndices + 3,
                                                 [&](unsigned index) { return index < mesh.mNumVertices; }))
        {
            geometry.indices.insert(geometry.indices.end(), face.mIndices, face.mIndices + 3);
        }
    }

    // Only as accurate as mAABB, which has to be filled before this call.
    geometry.boundingBox = BoxFromAabb(mesh.mAABB);
    return geometry;
}

BoundingBox MeshGeometry::BoxFromAabb(const aiAABB& aabb)
{
    const Vec3 lo = {std::min(aabb.mMin.x, aabb.mMax.x), std::min(aabb.mMin.y, aabb.mMax.y),
                     std::min(aabb.mMin.z, aabb.mMax.z)};
    const Vec3 hi = {std::max(aabb.mMin.x, aabb.mMax.x), std::max(aabb.mMin.y, aabb.mMax.y),
                     std::max(aabb.mMin.z, aabb.mMax.z)};
    // Centre and half-size: corners 4 and -2 on one axis sort to lo -2 and hi 4, giving centre 1
    // and extent 3. Unsorted, the extent would be -3.
    return {(hi + lo) * 0.5f, (hi - lo) * 0.5f};
}
