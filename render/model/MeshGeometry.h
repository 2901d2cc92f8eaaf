#pragma once

#include "math/Bounding.h"
#include "render/model/MeshVertex.h"

#include <cstdint>
#include <vector>

struct aiAABB;
struct aiMesh;

// What the import uploads for one assimp mesh, gathered into one contiguous array each so every mesh takes
// one copy per buffer.
struct MeshGeometry
{
    // One record per vertex; a field whose source array is absent stays zero. Tangents and bitangents are
    // only taken as a pair.
    std::vector<MeshVertex> vertices;
    // Three per triangle; faces of any other size, or naming a missing vertex, contribute nothing.
    std::vector<uint32_t> indices;
    BoundingBox boundingBox;

    static MeshGeometry FromAssimp(const aiMesh& mesh);
    // The box between the two stored corners, whichever way round they are.
    static BoundingBox BoxFromAabb(const aiAABB& aabb);
};
