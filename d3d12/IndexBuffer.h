/*
 * Adds index count, format and a ready-made D3D12 view to a buffer. The view is built in the
 * constructor and returned by value, so callers cannot change it.
 */
#pragma once

#include "d3d12/Buffer.h"

#include <cstddef>

class IndexBuffer : public Buffer
{
public:
    D3D12_INDEX_BUFFER_VIEW GetIndexBufferView() const { return indexBufferView; }
    size_t GetNumIndices() const { return numIndices; }
    DXGI_FORMAT GetIndexFormat() const { return indexFormat; }

    // 2 bytes for R16_UINT, 4 for everything else.
    static size_t IndexSize(DXGI_FORMAT indexFormat) { return indexFormat == DXGI_FORMAT_R16_UINT ? 2 : 4; }

protected:
    // Protected, so outside code cannot construct one directly.
    IndexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numIndices,
                DXGI_FORMAT indexFormat);

private:
    size_t numIndices;
    DXGI_FORMAT indexFormat;
    D3D12_INDEX_BUFFER_VIEW indexBufferView;
};
