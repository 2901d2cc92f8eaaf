#pragma once

#include "math/Bounding.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class IndexBuffer;
class Material;
class VertexBuffer;

// One imported mesh: its GPU buffers, its material and its bounds in model space. Shared by pointer between
// every clone of a model.
class Mesh
{
public:
    using VertexBufferMap = std::map<uint32_t, std::shared_ptr<VertexBuffer>>;

    void SetVertexBuffer(uint32_t slot, std::shared_ptr<VertexBuffer> vertexBuffer);
    std::shared_ptr<VertexBuffer> GetVertexBuffer(uint32_t slot) const;
    const VertexBufferMap& GetVertexBuffers() const { return vertexBuffers; }

    // Empty for a mesh without triangles, which is then drawn without indices.
    void SetIndexBuffer(std::shared_ptr<IndexBuffer> buffer) { indexBuffer = std::move(buffer); }
    const std::shared_ptr<IndexBuffer>& GetIndexBuffer() const { return indexBuffer; }

    void SetMaterial(std::shared_ptr<Material> meshMaterial) { material = std::move(meshMaterial); }
    const std::shared_ptr<Material>& GetMaterial() const { return material; }

    D3D12_PRIMITIVE_TOPOLOGY GetPrimitiveTopology() const { return primitiveTopology; }

    // The sphere follows the box: same centre, radius = length of the extents.
    void SetBoundingBox(const BoundingBox& box);
    const BoundingBox& GetBoundingBox() const { return boundingBox; }
    const BoundingSphere& GetBoundingSphere() const { return boundingSphere; }

    const std::string& GetName() const { return name; }
    void SetName(std::string meshName) { name = std::move(meshName); }

private:
    VertexBufferMap vertexBuffers;
    std::shared_ptr<IndexBuffer> indexBuffer;
    std::shared_ptr<Material> material;
    D3D12_PRIMITIVE_TOPOLOGY primitiveTopology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    BoundingBox boundingBox;
    BoundingSphere boundingSphere;
    std::string name;
};
