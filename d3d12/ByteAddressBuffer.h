/*
 * A buffer kind that adds just a protected constructor to its base.
 */
#pragma once

#include "d3d12/Buffer.h"

class ByteAddressBuffer : public Buffer
{
protected:
    ByteAddressBuffer(Device* device, const D3D12_RESOURCE_DESC& resourceDesc) : Buffer(device, resourceDesc)
    {
    }
};
