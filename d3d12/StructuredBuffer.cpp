/*
 * Hands the resource to Buffer, records the element layout as given, and creates a separate
 * counter buffer for each structured buffer.
 */
#include "d3d12/StructuredBuffer.h"

#include "d3d12/ByteAddressBuffer.h"
#include "d3d12/Device.h"

StructuredBuffer::StructuredBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                   size_t numElements, size_t elementSize)
    : Buffer(device, std::move(resource)), numElements(numElements), elementSize(elementSize),
      counterBuffer(device->CreateByteAddressBuffer(4))
{
}
