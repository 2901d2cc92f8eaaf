/*
 * Fills the vertex buffer view once, at construction, from the resource's GPU address, the vertex
 * count and the stride.
 */
#include "d3d12/VertexBuffer.h"

VertexBuffer::VertexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                           size_t numVertices, size_t vertexStride)
    : Buffer(device, std::move(resource)), numVertices(numVertices),
      vertexStride(vertexStride), vertexBufferView{}
{
    // Without a resource the view stays all zero.
    if (d3d12Resource)
    {
        vertexBufferView.BufferLocation = d3d12Resource->GetGPUVirtualAddress();
        vertexBufferView.SizeInBytes = static_cast<UINT>(numVertices * vertexStride);
        vertexBufferView.StrideInBytes = static_cast<UINT>(vertexStride);
    }
}
