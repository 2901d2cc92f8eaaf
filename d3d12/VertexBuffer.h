/*
 * Pairs a buffer with its vertex count, stride and ready-made view, all set at construction; the
 * protected constructor keeps outside code from creating one directly.
 */
#pragma once

#include "d3d12/Buffer.h"

#include <cstddef>

class VertexBuffer : public Buffer
{
public:
    D3D12_VERTEX_BUFFER_VIEW GetVertexBufferView() const { return vertexBufferView; }
    size_t GetNumVertices() const { return numVertices; }
    size_t GetVertexStride() const { return vertexStride; }

protected:
    VertexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numVertices,
                 size_t vertexStride);

private:
    size_t numVertices;
    size_t vertexStride;
    D3D12_VERTEX_BUFFER_VIEW vertexBufferView;
};
