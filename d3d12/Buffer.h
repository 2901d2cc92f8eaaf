#pragma once

#include "d3d12/Resource.h"

// The base of the buffer kinds; a resource with nothing added.
class Buffer : public Resource
{
protected:
    using Resource::Resource;
};
