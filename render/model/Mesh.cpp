/*
 * Keeps vertex buffers by slot and the two bounding volumes in step.
 */
#include "render/model/Mesh.h"

#include <utility>

void Mesh::SetVertexBuffer(uint32_t slot, std::shared_ptr<VertexBuffer> vertexBuffer)
{
    vertexBuffers[slot] = std::move(vertexBuffer);
}

std::shared_ptr<VertexBuffer> Mesh::GetVertexBuffer(uint32_t slot) const
{
    // Indexing with [] would insert an empty entry; find leaves the map unchanged.
    const auto found = vertexBuffers.find(slot);
    return found == vertexBuffers.end() ? nullptr : found->second;
}

void Mesh::SetBoundingBox(const BoundingBox& box)
{
    boundingBox = box;
    boundingSphere = BoundingSphere::CreateFromBoundingBox(box);
}
