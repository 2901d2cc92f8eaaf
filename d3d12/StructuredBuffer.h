/*
 * Describes a buffer by element count and element size, and pairs it with a counter buffer of its
 * own.
 */
#pragma once

#include "d3d12/Buffer.h"

#include <cstddef>
#include <memory>

class ByteAddressBuffer;

// A buffer of equal-sized elements with a 4-byte counter buffer beside it.
class StructuredBuffer : public Buffer
{
public:
    virtual size_t GetNumElements() const { return numElements; }
    virtual size_t GetElementSize() const { return elementSize; }
    std::shared_ptr<ByteAddressBuffer> GetCounterBuffer() const { return counterBuffer; }

protected:
    // The caller supplies the element count and size; they are not derived from the resource.
    StructuredBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numElements,
                     size_t elementSize);

private:
    size_t numElements;
    size_t elementSize;
    std::shared_ptr<ByteAddressBuffer> counterBuffer;
};
