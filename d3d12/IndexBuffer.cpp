/*
 * Fills the index buffer view once from the resource; without a resource the view stays all zero.
 */
#include "d3d12/IndexBuffer.h"

IndexBuffer::IndexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numIndices,
                         DXGI_FORMAT indexFormat)
    : Buffer(device, std::move(resource)), numIndices(numIndices), indexFormat(indexFormat), indexBufferView{}
{
    if (d3d12Resource)
    {
        indexBufferView.BufferLocation = d3d12Resource->GetGPUVirtualAddress();
        // 100 indices of R16_UINT give 200 bytes, of R32_UINT 400.
        indexBufferView.SizeInBytes = static_cast<UINT>(numIndices * IndexSize(indexFormat));
        indexBufferView.Format = indexFormat;
    }
}
